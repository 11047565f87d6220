#pragma once

// The state of the parts that the enable and visibility rules read, beside
// what the program state holds. Each is published by the part that owns it
// (Workbench::publishRuleInput); an input no part publishes reads false.

#include <cstddef>

namespace app {

enum class RuleInput {
    ImageProcessShowing,  // the image-processing toolbar shows
    TimingCaptureRunning, // a timed capture of stills or clips runs
    VideoToImagesBusy,    // the video-to-images worker runs
    ToolInfoShowing,      // the tools' status window shows
    Count
};
inline constexpr size_t kRuleInputCount = size_t(RuleInput::Count);

} // namespace app
