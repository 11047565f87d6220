#include "lang/LangKeys.h"

namespace lang {

namespace {

// clang-format off
constexpr const char* kKeys[] = {
    // Hints of the main buttons, with the ones their active state shows.
    "Connect_Btn", "DisConnect_Btn", "CaptureImage_Btn", "SaveImage_Btn", "EditorImage_Btn",
    "EditorImageExit_Btn", "DelViewVideo_Btn", "RecordVideo_Btn", "RecordStopVideo_Btn",
    "PlayVideo_Btn", "StopPlayVideo_Btn", "ImageProcess_Btn", "ImageProcessExit_Btn",
    "PrinterImage_Btn", "Exit_Btn",
    // Captions on the main buttons' pictures, in the same order.
    "Connect_Btn->Caption", "DisConnect_Btn->Caption", "CaptureImage_Btn->Caption",
    "SaveImage_Btn->Caption", "EditorImage_Btn->Caption", "EditorImageExit_Btn->Caption",
    "DelViewVideo_Btn->Caption", "RecordVideo_Btn->Caption", "RecordStopVideo_Btn->Caption",
    "PlayVideo_Btn->Caption", "StopPlayVideo_Btn->Caption", "ImageProcess_Btn->Caption",
    "ImageProcessExit_Btn->Caption", "PrinterImage_Btn->Caption", "Exit_Btn->Caption",
    "ReturnButton->Caption",
    // Questions and messages.
    "WhetherSaveImage_MsgBox", "WhetherDeleteImage_MsgBox", "WhetherDeleteAllImage_MsgBox",
    "WhetherExitKQ_MsgBox", "WhetherModifyImage", "AttentionTitle_MsgBox", "ErrorTitle_MsgBox",
    "ConnectFailed_MsgBox", "CannotRecordVideo_MsgBox", "CannotPlayVideo_MsgBox",
    "CannotSnapShot_MsgBox", "NoSupportVMR_MsgBox", "CannotStartVideo_MsgBox",
    "KeyInHorizontalValue_MsgBox", "PleaseInputNumber_MsgBox", "PleaseInputFolderName_MsgBox",
    "FolderNameExisted_MsgBox", "UsingAdminPower_MsgBox",
    // The capture tools and their status window.
    "TCOM_OpenVideoFile", "TCOM_FileSourcePos", "TCOM_FileSavingPos", "TCOM_OpenSourcePos",
    "TCOM_OpenSavingPos", "TCOM_SourcePath", "TCOM_SavingPath", "TCOM_ProcessionStatus",
    "TCOM_Ready", "TCOM_Processing", "TCOM_Finished", "TCOM_Close", "TCOM_Enable",
    "TCOM_Disable", "TCOM_FileGenerateMode", "TCOM_FolderGenerateMode", "TCOM_Auto",
    "TCOM_Keyin", "TCOM_Assign", "TCOM_Compression", "TCOM_Frame", "TCOM_HH", "TCOM_MM",
    "TCOM_SS", "TCOM_Execute", "TCOM_Cancel", "TCOM_StartTime", "TCOM_IntervalTime",
    "TCOM_FilesNumber", "TCOM_RecordTime", "TCOM_TotalTime", "TCOM_TotalFiles",
    "TCOM_FileName", "TCOM_FolderName", "TCOM_Files",
    // Names of the default scales.
    "DrawRulerTB_High", "DrawRulerTB_Low", "DrawRulerTB_Current", "DrawRulerTB_NonContact",
    // Dialog captions.
    "AboutTitle_Dlg", "CompressTitle_Dlg", "CompressOptionInfo_Dlg",
    // The ruler dialog.
    "SetRulerDlg_rsDlg", "WindowRulerFile_GB_rsDlg", "NewBtn_rsDlg", "SaveBtn_rsDlg",
    "DeleteBtn_rsDlg", "RenameBtn_rsDlg", "RulerColorBtn_rsDlg", "SemiAutomaticBtn_rsDlg",
    "Horizontal_ST_rsDlg", "Vertical_ST_rsDlg", "RulerRatio_RG_rsDlg", "HorizontalPos_RG_rsDlg",
    "VerticalPos_RG_rsDlg", "HorizontalOrigin_RG_rsDlg", "VerticalOrigin_RG_rsDlg",
    "PosNone_rsDlg", "PosTop_rsDlg", "PosBottom_rsDlg", "PosLeft_rsDlg", "PosRight_rsDlg",
    "PosCenter_rsDlg", "DefaultValue_CB_rsDlg", "LockRatio_rsDlg", "DisplayMag_CB_rsDlg",
    "SettingMonitorDimension_GB_rsDlg", "AutoDetect_RB_rsDlg", "ManualAdjust_RB_rsDlg",
    "MagnificationDisplayMode_RG_rsDlg", "ModeScreen_rsDlg", "ModePrinting_rsDlg",
    "ModeBoth_rsDlg",
    // The measurement label options and the names of measured values.
    "SMI_ShowMeasureInfo_Dlg", "SMI_LineInfo_Dlg", "SMI_PolygonInfo_Dlg", "SMI_CircleInfo_Dlg",
    "SMI_EllipseInfo_Dlg", "SMI_ArcInfo_Dlg", "SMI_ArchInfo_Dlg", "SMI_OptionSeting_Dlg",
    "SMI_NoneItem_Dlg", "SMI_LengthItem_Dlg", "SMI_PerimeterItem_Dlg", "SMI_AreaItem_Dlg",
    "SMI_CircumferenceItem_Dlg", "SMI_RadiusItem_Dlg", "SMI_DiameterItem_Dlg",
    "SMI_ShortRadiusItem_Dlg", "SMI_ShortDiameterItem_Dlg", "SMI_LongRadiusItem_Dlg",
    "SMI_LongDiameterItem_Dlg", "SMI_AngleItem_Dlg", "SMI_ArcLengthItem_Dlg",
    "SMI_ChordLengthItem_Dlg", "SMI_Precision_Dlg", "SMI_ChoiceColor_Dlg", "SMI_DisplayUnit_Dlg",
    "SMI_InfoPosition_Dlg", "SMI_StartPosiItem_Dlg", "SMI_CenterPosiItem_Dlg",
    "SMI_EndPosiItem_Dlg",
    // The new-scale name dialog and the gallery's folder chooser.
    "NewScaleNameInfoDlg_nsnDlg", "PleaseNewName_GB_nsnDlg", "PathOptionInfo_Dlg",
    // Buttons of every dialog.
    "OKBtn_Dlg", "CancelBtn_Dlg", "YesBtn_Dlg", "NoBtn_Dlg",
    // The found label on the start picture.
    "DeviceToFound_Lab", "DeviceNotToFound_Lab",
    // The calibration window.
    "CalibrationTittle_Dlg_CW", "Lab_Lenght_CW", "Lab_MoveDistance_CW", "CB_DisplayScale_CW",
    "Btn_QuitDlg_CW", "RG_FixedAxisTittle_CW", "RG_NoneAxis_CW", "RG_HorizontalAxis_CW",
    "RG_VerticalAxis_CW",
    // The KQ06 device toolbar.
    "KQ06_DevCtrl_Remote_EN", "KQ06_DevCtrl_Remote_DIS", "KQ06_DevCtrl_FOV",
    "KQ06_DevCtrl_Distance", "KQ06_DevCtrl_LightOn", "KQ06_DevCtrl_LightOff",
    // The measurement table.
    "MI_Number", "MI_Type", "MI_Info", "MI_Value", "MI_Unit", "MI_SumTotal", "MI_ArithAvg",
    "MI_StdDev", "MI_MeasFiles", "MI_FilesPath",
    // What the measurement table could not do.
    "MeasureTableNotSaved_MsgBox", "MeasureTableNotLoaded_MsgBox",
    "MeasurePictureNotLoaded_MsgBox", "MeasureFileNotTrashed_MsgBox",
    "MeasureFileNotOpened_MsgBox", "MeasureTableLoading_Dlg",
    // This program's own: what could not be done, and the camera dialogs.
    "DataFolderFailed_MsgBox", "SettingsNotSaved_MsgBox", "NoUsbBandwidth_MsgBox",
    // What could not be saved, and why (SaveFailed_MsgBox: %1 the file, %2 the reason).
    "SaveFailed_MsgBox", "ScalesNotSaved_MsgBox",
    "NotRegularFile_MsgBox", "ForeignLinkFile_MsgBox",
    "VideoFormatTitle_Dlg", "VideoFormatOutput_Dlg", "VideoSourceTitle_Dlg",
    "NoCameraControls_MsgBox",
    // The picture library: saving, deleting and printing the still.
    "StillNotSaved_MsgBox", "UnknownImageType_MsgBox", "ImageNotDeleted_MsgBox",
    "CannotPrint_MsgBox", "SaveImageTitle_Dlg",
    // The gallery.
    "CannotOpenImage_MsgBox", "CannotDeleteFile_MsgBox", "CannotOpenFolder_MsgBox",
    "DeletingFiles_Dlg", "BmpFilter_Dlg", "JpgFilter_Dlg",
    // The measurement's picture to measure on.
    "CannotLoadImage_MsgBox",
    // The still editor and image processing: the keys of their windows'
    // tables (editor/EditorTexts.cpp), listed here until the language
    // checks walk those tables themselves.
    "ImaPro_Original_Btn->Hint", "ImaPro_GrayLevel_Btn->Hint", "ImaPro_EdgeDetection_Btn->Hint",
    "ImaPro_HightPassFilter_Btn->Hint", "ImaPro_Binary_Btn->Hint", "ImaPro_Complement_Btn->Hint",
    "ImaPro_ScrollBar->Hint", "ImaPro_Exit_Btn->Hint", "ImgBar_NormalMode->Hint",
    "ImgBar_Move->Hint", "ImgBar_NewFile->Hint", "ImgBar_Save->Hint", "ImgBar_RotateLeft->Hint",
    "ImgBar_RotateRight->Hint", "ImgBar_ZoomFit->Hint", "ImgBar_ZoomIn->Hint",
    "ImgBar_ZoomOut->Hint", "ImgBar_Undo->Hint", "ImgBar_Redo->Hint", "ImgBar_LineStyle->Hint",
    "ImgBar_Color->Hint", "ImgBar_DeleteToolBar->Hint", "ImgBar_ExitToolBar->Hint",
    "ImgBar_OriginalFit->Hint", "ImgBar_Text->Hint", "ImgBar_TextColor->Hint",
    "ImgBar_TextBgColor->Hint", "ImgBar_TextBgTransparent->Hint", "ImgBar_ComboBox_TextSize->Hint",
    "ImgBar_BrushStyle->Hint", "ImgBar_DrawStyle->Hint", "ImgBar_SelectRang->Hint",
    "ImgBar_Cut->Hint", "ImgBar_Copy->Hint", "ImgBar_Paste->Hint", "ImgBar_SelectSave->Hint",
    "ELS_Solid->Caption", "ELS_Dot->Caption", "ELS_Dash->Caption", "ELS_DashDot->Caption",
    "ELS_DashDotDot->Caption", "ELS_Solid2->Caption", "ELS_Solid4->Caption", "ELS_Solid6->Caption",
    "ELS_Solid8->Caption", "EBS_Clear->Caption", "EBS_Solid->Caption", "EBS_Horizontal->Caption",
    "EBS_Vertical->Caption", "EBS_Cross->Caption", "EBS_FrontDiag->Caption",
    "EBS_BackDiag->Caption", "EBS_CrossDiag->Caption", "EDS_None->Caption", "EDS_Sketch->Caption",
    "EDS_Line->Caption", "EDS_Circle->Caption", "EDS_Ellipse->Caption", "EDS_Square->Caption",
    "EDS_Rectangle->Caption", "EDS_Polygon->Caption", "VI_Cut->Caption", "VI_Copy->Caption",
    "VI_Paste->Caption", "Draw_ColorDialog->Caption", "Text_ColorDialog->Caption",
    "TextBg_ColorDialog->Caption",
};
// clang-format on

} // namespace

std::span<const char* const> fixedKeys() {
    return kKeys;
}

} // namespace lang
