/*
 * Holds the table of program windows in creation order with their printable names, a process-wide
 * registry of StartupHooks objects, and StartupHookList, which passes each hook call on to its
 * members in the order they were added. Plain notifications reach every member. Queries stop at
 * the first member that answers, except searchDevice, which asks all of them and ORs the answers.
 * Shutdown steps run on every member even after one fails, and report whether all of them
 * succeeded.
 */
#include "app/StartupHooks.h"

namespace app {

namespace {

// One row per window: its id and its printable name.
struct FormRow {
    FormId id;
    const char* name;
};

// Row order is the order formCreationOrder returns. A FormId missing here is left out of that
// order, and formName gives it "?".
constexpr FormRow kForms[] = {
    {FormId::TMainForm, "TMainForm"},
    {FormId::TLogoForm, "TLogoForm"},
    {FormId::TAboutKQDlg, "TAboutKQDlg"},
    {FormId::TCompressorFilterDlg, "TCompressorFilterDlg"},
    {FormId::TImageViewForm, "TImageViewForm"},
    {FormId::TSetRulerDlg, "TSetRulerDlg"},
    {FormId::TNewScaleNameDlg, "TNewScaleNameDlg"},
    {FormId::TShowMeasureInfoDlg, "TShowMeasureInfoDlg"},
    {FormId::TMessageBoxDlg, "TMessageBoxDlg"},
    {FormId::TCalibrateWindow, "TCalibrateWindow"},
    {FormId::TTimingCapDlg, "TTimingCapDlg"},
    {FormId::TVid2ImgDlg, "TVid2ImgDlg"},
    {FormId::TImg2VidDlg, "TImg2VidDlg"},
    {FormId::TToolInfoDlg, "TToolInfoDlg"},
    {FormId::TMeasInfoForm, "TMeasInfoForm"},
    {FormId::TRemoteControl_Dlg, "TRemoteControl_Dlg"},
};

// A function-local static is built on first use, so a registration made at any time finds it
// ready.
std::vector<std::shared_ptr<StartupHooks>>& registry() {
    static std::vector<std::shared_ptr<StartupHooks>> hooks;
    return hooks;
}

} // namespace

const std::vector<FormId>& formCreationOrder() {
    // Built once, on the first call, from the table's ids in row order.
    static const std::vector<FormId> order = [] {
        std::vector<FormId> ids;
        for (const FormRow& row : kForms)
            ids.push_back(row.id);
        return ids;
    }();
    return order;
}

const char* formName(FormId id) {
    for (const FormRow& row : kForms)
        if (row.id == id)
            return row.name;
    // Ids absent from the table give "?" rather than null.
    return "?";
}

StartupHookList::StartupHookList(std::vector<std::shared_ptr<StartupHooks>> hooks)
    : hooks_(std::move(hooks)) {}

void StartupHookList::add(std::shared_ptr<StartupHooks> hooks) {
    // Null objects are dropped, so the loops below can call through every pointer.
    if (hooks)
        hooks_.push_back(std::move(hooks));
}

void StartupHookList::createVideoComponent(QWidget* videoHost) {
    for (auto& h : hooks_)
        h->createVideoComponent(videoHost);
}
void StartupHookList::clearSharedTables() {
    for (auto& h : hooks_)
        h->clearSharedTables();
}
void StartupHookList::applyPreviewFormat(const PreviewFormat& format) {
    for (auto& h : hooks_)
        h->applyPreviewFormat(format);
}
void StartupHookList::languageApplied(const QString& language) {
    for (auto& h : hooks_)
        h->languageApplied(language);
}
void StartupHookList::fillGallery(const QString& jpgFolder) {
    for (auto& h : hooks_)
        h->fillGallery(jpgFolder);
}
void StartupHookList::applyInterfaceDefaults(TMainForm& form) {
    for (auto& h : hooks_)
        h->applyInterfaceDefaults(form);
}
std::optional<bool> StartupHookList::videoRendererUsable() {
    // The first non-empty answer wins, even false. For example, answers nullopt, false, true give
    // false, and the third member is never asked.
    for (auto& h : hooks_)
        if (const std::optional<bool> usable = h->videoRendererUsable())
            return usable;
    return std::nullopt;
}
void StartupHookList::enumerateMonitors() {
    for (auto& h : hooks_)
        h->enumerateMonitors();
}
bool StartupHookList::applyWindowSize(int code) {
    // Stops at the first member that applies the size; members after it are not called.
    for (auto& h : hooks_)
        if (h->applyWindowSize(code))
            return true;
    return false;
}
void StartupHookList::startDeviceWatcher(std::function<void()> devicesChanged) {
    // Each member gets its own copy of the callback.
    for (auto& h : hooks_)
        h->startDeviceWatcher(devicesChanged);
}
void StartupHookList::createExtensionChannel() {
    for (auto& h : hooks_)
        h->createExtensionChannel();
}
std::optional<bool> StartupHookList::searchDevice() {
    // Stays nullopt only when no member searches. Otherwise it is true if any member found a
    // camera. For example, nullopt, false, true give true. Every member is asked, even after a
    // find.
    std::optional<bool> found;
    for (auto& h : hooks_)
        if (const std::optional<bool> answer = h->searchDevice())
            found = found.value_or(false) || *answer;
    return found;
}
void StartupHookList::createForm(FormId id, TMainForm& form) {
    for (auto& h : hooks_)
        h->createForm(id, form);
}
bool StartupHookList::connectClicked() {
    // The first member that handles the click ends the loop.
    for (auto& h : hooks_)
        if (h->connectClicked())
            return true;
    return false;
}
void StartupHookList::updateActions(TMainForm& form) {
    for (auto& h : hooks_)
        h->updateActions(form);
}
SaveOffer StartupHookList::whetherSaveImageMessage() {
    for (auto& h : hooks_) {
        const SaveOffer answer = h->whetherSaveImageMessage();
        // The first member holding a still answers; members after it are not offered a save.
        if (answer != SaveOffer::NothingToSave)
            return answer;
    }
    return SaveOffer::NothingToSave;
}

bool StartupHookList::all(bool (StartupHooks::*step)()) {
    bool ok = true;
    for (auto& h : hooks_)
        ok = ((*h).*step)() && ok;
    return ok;
}
bool StartupHookList::raiseSearchStop() {
    return all(&StartupHooks::raiseSearchStop);
}
bool StartupHookList::closePlayer() {
    return all(&StartupHooks::closePlayer);
}
bool StartupHookList::disconnectSequence() {
    return all(&StartupHooks::disconnectSequence);
}
bool StartupHookList::stopWorkerThreads() {
    return all(&StartupHooks::stopWorkerThreads);
}
bool StartupHookList::stopGalleryTimer() {
    return all(&StartupHooks::stopGalleryTimer);
}
bool StartupHookList::deleteExtensionChannel() {
    return all(&StartupHooks::deleteExtensionChannel);
}
bool StartupHookList::releaseCameraComponent() {
    return all(&StartupHooks::releaseCameraComponent);
}

void registerStartupHooks(std::shared_ptr<StartupHooks> hooks) {
    // Null objects are ignored.
    if (hooks)
        registry().push_back(std::move(hooks));
}

std::vector<std::shared_ptr<StartupHooks>> registeredStartupHooks() {
    // Returns a copy, so the caller's list does not grow with later registrations.
    return registry();
}

} // namespace app
