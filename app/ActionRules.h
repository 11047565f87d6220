#pragma once

// The enable and visibility rules of the main window as one pure function:
// the program state in, a table of flags out. The shell applies the table
// whenever the state signals a change; nothing else shows, hides, enables
// or disables the main buttons, the menu items and the mode toolbars.

#include "app/Features.h"
#include "app/ProgramState.h"
#include "app/RuleInputs.h"

#include <QSize>

#include <bitset>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace app {

struct ActionInputs {
    FeatureSet features;
    bool deviceFound = false;
    bool deviceConnected = false;
    bool videoPlaying = false;
    bool videoRecording = false;
    bool measureFrozen = false;
    bool viewEmpty = true;
    bool viewUnsaved = false;
    bool rendererUsable = true;
    int windowSizeMode = 0;
    QSize screen{1920, 1080};
    WorkMode workMode = WorkMode::Compare;
    std::set<WorkMode> modesWithToolbar;
    bool viewerOpen = false;
    // What the parts publish (Workbench::publishRuleInput).
    std::bitset<kRuleInputCount> published;

    bool input(RuleInput which) const { return published.test(size_t(which)); }
    void setInput(RuleInput which, bool on) { published.set(size_t(which), on); }
};

// What the rules decide about one control; a side left empty is not the
// rules' business (the control keeps what its part gave it).
struct ActionFlags {
    std::optional<bool> visible;
    std::optional<bool> enabled;
    bool operator==(const ActionFlags&) const = default;
};

struct ActionTable {
    // Main buttons, their placeholders ("<button>_Holder"), menu items and
    // mode buttons, by object name.
    std::map<std::string, ActionFlags> items;
    bool startPanelVisible = true;
    bool logoVisible = true;   // the start picture in the empty view panel
    bool coverVisible = false; // the full-client cover outside "Normal"
    bool modeBarVisible = false;
    // The mode toolbar to show; nothing when none shows.
    std::optional<WorkMode> shownToolbar;
    // Set when the mode that is down cannot be used and another one must be
    // pressed (no renderer, or the mode's toolbar is not built).
    std::optional<WorkMode> pressMode;

    // Flags of one item; empty for a name the rules do not govern.
    ActionFlags flags(const std::string& name) const;
};

ActionTable UpdateActions(const ActionInputs& in);

ActionInputs actionInputsOf(const ProgramState& state);

} // namespace app
