import ctypes
import time

stage = ctypes.CDLL("libstagectl.so")

stage.connectDevice.argtypes = [ctypes.POINTER(ctypes.c_int), ctypes.c_uint16, ctypes.c_uint16]
stage.connectDevice.restype = ctypes.c_bool
stage.disconnectDevice.argtypes = [ctypes.POINTER(ctypes.c_int)]
stage.disconnectDevice.restype = ctypes.c_bool
stage.sendDataToUSART.argtypes = [ctypes.c_int, ctypes.c_char_p]
stage.sendDataToUSART.restype = ctypes.c_bool
stage.receiveDataFromUSART.argtypes = [ctypes.c_int, ctypes.c_char_p]
stage.receiveDataFromUSART.restype = ctypes.c_bool
for query in (stage.getSerialNumber, stage.getFirmwareVersion, stage.getMotherBoardVersion):
    query.argtypes = [ctypes.c_int, ctypes.c_wchar_p]
    query.restype = ctypes.c_bool
stage.motorMotion.argtypes = [ctypes.c_int, ctypes.c_uint16, ctypes.c_uint16, ctypes.c_uint16]
stage.motorMotion.restype = ctypes.c_bool
stage.snSearch.argtypes = [ctypes.c_uint16]
stage.snSearch.restype = ctypes.c_wchar_p
stage.getStepsQuantity.argtypes = [ctypes.c_int, ctypes.c_uint16]
stage.getStepsQuantity.restype = ctypes.c_int32

print("looking for", stage.snSearch(0))
port = ctypes.c_int(0)
if not stage.connectDevice(ctypes.byref(port), 0, 0):  # 0: scan ports 1 to 32
    raise SystemExit("no stage controller found")
try:
    text = ctypes.create_unicode_buffer(65)  # 64 characters and the terminator
    if stage.getSerialNumber(port, text):
        print("serial number:", text.value)
    if stage.getFirmwareVersion(port, text):
        print("firmware:", text.value)
    if stage.getMotherBoardVersion(port, text):
        print("motherboard:", text.value)

    stage.motorMotion(port, 1, 1000, 7)  # writes "#0011000007" and CR LF
    print("steps:", stage.getStepsQuantity(port, 20))

    stage.sendDataToUSART(port, b"#013000000")  # a frame of your own
    time.sleep(0.1)
    reply = ctypes.create_string_buffer(65)  # 64 bytes and the terminator
    if stage.receiveDataFromUSART(port, reply):
        print("raw reply:", reply.value)
finally:
    stage.disconnectDevice(ctypes.byref(port))
