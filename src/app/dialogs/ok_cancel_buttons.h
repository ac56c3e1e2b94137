#pragma once
// The OK / Cancel row of the program's small choice windows: named for the tests ("OKButton",
// "CancelButton"), accepting or rejecting the dialog.

class QDialog;
class QDialogButtonBox;

namespace kelvane::app {

QDialogButtonBox* okCancelButtons(QDialog* dialog);

}  // namespace kelvane::app
