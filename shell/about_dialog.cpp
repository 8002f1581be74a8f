/*
 * Builds the About box: joins the fixed lines into one text, places it above the OK button and
 * hands the unshown dialog to the caller.
 */
#include "shell/about_dialog.h"

#include <iterator>
#include <string>

#include "platform/ui/button.h"
#include "platform/ui/static_text.h"

namespace shell {

namespace {

constexpr int kWidth = 50;
constexpr int kHeight = 13;

// Empty lines stay empty; every other line is centred. Lines end with byte 13.
constexpr char kCentre = '\x03';
constexpr const char* kLines[] = {
    "",
    "vantaro: a hypertext reference database",
    "",
    "Version 1.0, 2026",
    "",
    "Written by the vantaro developers",
    "Articles and topics by their readers",
    "Sponsored by the Morvalen reading room",
};

}  // namespace

std::unique_ptr<ui::Dialog> MakeAboutDialog() {
  auto dialog = std::make_unique<ui::Dialog>(ui::Rect(0, 0, kWidth, kHeight), "About");
  dialog->SetOptions(dialog->options() | ui::kOfCentered);
  std::string text;
  for (std::size_t i = 0; i < std::size(kLines); ++i) {
    // The separator goes before each line but the first, so the text does not end with an extra
    // empty row.
    if (i > 0) text += '\r';
    if (*kLines[i] != '\0') text += kCentre;
    text += kLines[i];
  }
  // The interior less its last three rows.
  dialog->Insert(std::make_unique<ui::StaticText>(ui::Rect(1, 1, kWidth - 1, kHeight - 4), text));
  dialog->Insert(
      std::make_unique<ui::Button>(ui::Rect(20, 10, 30, 12), "O~K", ui::kCmOK, ui::kBfDefault));
  dialog->SelectNext(false);
  return dialog;
}

}  // namespace shell
