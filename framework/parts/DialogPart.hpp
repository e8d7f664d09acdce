#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace QuorvelFramework::Runtime {

// Which button closed a dialog (flag values).
enum class DialogResult : int32_t { None = 1, OK = 4, Cancel = 8, Yes = 16, No = 32 };

// Which buttons a dialog shows: sets of DialogResult flags.
enum class DialogButton : int32_t { None = 1, OK = 4, OKCancel = 12, YesNo = 48, YesNoCancel = 56 };

// What the game asks of dialogs (DialogComponent).
class DialogPart {
  public:
    virtual ~DialogPart() = default;
    // A dialog with a title, a message and the flagged buttons in the order None, OK, Cancel,
    // Yes, No, captioned by the labels in that order (buttons past the last label are left
    // out); a click calls back with the button's result and closes the dialog.
    virtual void Show(std::string_view title, std::string_view content, DialogButton dialogButton,
                      std::function<void(DialogResult)> callBack,
                      const std::vector<std::string>& btnLabels) = 0;
};

}  // namespace QuorvelFramework::Runtime
