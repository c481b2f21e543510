#pragma once

class QWidget;

namespace kl {

// Opens the help page of a context beside the program ("help/<context>.html"),
// or the form's own context (its "helpContext" property) when `context` is 0.
// A missing help folder, or no page for the context, shows an information message.
void ShowHelp(QWidget* form, int context);

} // namespace kl
