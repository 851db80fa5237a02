// What tests may know of the Find dialog: its control ids, and its place.
#pragma once

#include <platform/comdlg.h>

namespace comdlg {

constexpr int kFindLabelId = 0x442;
constexpr int kFindTextId = 0x480;
constexpr int kWholeWordId = 0x410;
constexpr int kMatchCaseId = 0x411;
constexpr int kDirectionId = 0x430;
constexpr int kUpId = 0x420;
constexpr int kDownId = 0x421;

// The next dialog opens centred over its owner again, as the first of a run.
void ForgetFindDialogPlace();

}  // namespace comdlg
