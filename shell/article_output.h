// Article output: an article's displayed lines to the printer or to a file.
//
// The print dialog asks "Write to ?" with the buttons Printer, File and Cancel. The printer
// (os::Printer, VANTARO_PRINTER) is asked for with string 209 until it is ready or the user
// cancels; a file is asked for by name, the working directory followed by the article's name
// from "numfile" offered first. Every line goes out followed by CR LF, converted to the external
// charset (os::ToExternal: UTF-8, or code page 866 with VANTARO_CHARSET=cp866); a print job ends
// with a form feed and CR LF.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/reporter.h"
#include "platform/ui/dialog.h"
#include "tables/cursor.h"
#include "viewer/article_text.h"
#include "viewer/store_text_source.h"

namespace shell {

class ShellApplication;

inline constexpr int kOutputFileNameMax = 79;

// The program's message boxes for the card and text layers (widgets::MessageBoxReporter), made
// once, for the objects that borrow a reporter.
const model::Reporter& BoxReporter();

// The native path of "texts.res" under `texts_path` (a DOS or native directory, as the texts
// path of "morvalen.env"; empty: the program's directory), found under another letter case too.
// Empty with *error (code page 866) when the path names an unmapped drive.
std::string TextsFile(ShellApplication& app, std::string_view texts_path,
                      std::string* error = nullptr);

// Opens article `article` of `source` for output; a text another station holds locked is not
// loaded, and string 206 has been shown in an error box.
viewer::ArticleText LoadArticleText(ShellApplication& app, viewer::TextSource& source,
                                    std::int32_t article);

// The bytes that go out for `lines`: each line in the external charset followed by CR LF, and
// with `form_feed` a form feed and CR LF at the end.
std::string OutputBytes(const std::vector<std::string>& lines, bool form_feed);

// The print dialog, 38 x 9, centred in its owner: "Write to ?" and the buttons Printer (kCmYes),
// File (kCmNo) and Cancel, none of them default.
std::unique_ptr<ui::Dialog> MakePrintDialog();

// Writes the lines to a new file (created or truncated) at `native_path`. Returns 0 on success,
// else the text number to show: 213 when the file cannot be created, 214 after the first failed
// write (what was written before stays on disk). *reason gets the system's reason (UTF-8).
int WriteLinesToFile(const std::vector<std::string>& lines, const std::string& native_path,
                     std::string* reason);

// The whole article output for a loaded text of article `article_no`: the print dialog, then
// the printer, the file or nothing.
void OutputArticle(ShellApplication& app, const std::vector<std::string>& lines,
                   std::int32_t article_no);

}  // namespace shell
