// The author's commands of the article view: what it needs of the rest of the program to mark
// text, turn a mark into a link and delete links, copy the mark and save the clipboard, search
// the text, run the external editor, open private additions and show the referring articles.
//
// The view reaches the program only through ArticleCommandServices; every member may stay unset,
// and the command that needs it then does nothing. TableCommandServices fills the members that
// live in the tables, so that the program and the tests share one wiring.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "model/reporter.h"
#include "platform/os/paths.h"
#include "platform/streams/cp866.h"
#include "tables/cursor.h"
#include "viewer/text_source.h"

namespace ui {
class View;
}

namespace viewer {

namespace article_cm {
// Broadcast; info_ptr: the std::int32_t article number a new link leads to.
inline constexpr std::uint16_t kMakeLink = 2071;
// Broadcast: delete the current link (the program has asked the user).
inline constexpr std::uint16_t kDeleteLink = 2072;
// Broadcast: delete every link, after the view's own question (string 224).
inline constexpr std::uint16_t kDeleteAllLinks = 3094;
// Broadcast: the reference list of the article shown.
inline constexpr std::uint16_t kShowReferrers = 3073;
// Broadcast (from the "PopRefer" menu) or command (from the menu bar): the text search.
inline constexpr std::uint16_t kTextSearch = 4023;
// Commands.
inline constexpr std::uint16_t kCopyMark = 106;
inline constexpr std::uint16_t kSaveClipboard = 109;
// info_ptr: a std::string, the title of the article whose private addition this view shows.
inline constexpr std::uint16_t kTitleAddition = 111;
inline constexpr std::uint16_t kOpenAddition = 174;
inline constexpr std::uint16_t kExternalEditor = 4014;
// Command or broadcast (menu bar, "PopRefer", Ctrl+L): pick the article a marked span is to
// lead to; the choice comes back to the view as broadcast 2071.
inline constexpr std::uint16_t kPickLinkTarget = 2073;
// Broadcast to the desktop; info_ptr: the std::int32_t number of the article whose private
// addition is to open (the article window answers).
inline constexpr std::uint16_t kOpenPrivateAddition = 175;
}  // namespace article_cm

// Values of the program's TextViewMode that the view reads and sets.
namespace text_view_mode {
inline constexpr std::uint16_t kMarkMayBeLink = 2990;  // set by the view
inline constexpr std::uint16_t kMarkCopied = 2991;     // set by the view
inline constexpr std::uint16_t kDeleteLinks = 2992;    // set by the program
inline constexpr std::uint16_t kCopyMode = 2994;       // set by the program: marks for copying
}  // namespace text_view_mode

// Texts of the commands (code page 866).
namespace article_texts {
using namespace streams::literals;
inline constexpr std::string_view kBadSelect =
    "\x03"
    "Bad Select";
inline constexpr std::string_view kNoEditorPath = "\x03Не задан путь к редактору."_cp;
inline constexpr std::string_view kSaveTitle = "";
inline constexpr std::string_view kSaveLabel = "~В~ведите полное имя файла:"_cp;
inline constexpr std::string_view kSearchTitle = "Поиск"_cp;
inline constexpr std::string_view kSearchLabel = "Найти: "_cp;
inline constexpr std::string_view kAdditionPrefix = "Дополнение к "_cp;
}  // namespace article_texts

// The string of the program's string list that asks before every link is deleted.
inline constexpr int kDeleteAllLinksQuestion = 224;

struct ArticleCommandServices {
  // The program's TextViewMode (not owned); null reads as 0 and takes no changes.
  std::uint16_t* textViewMode = nullptr;
  // The file name of an article ("numfile"); empty when it has none.
  std::function<std::string(ArticleNo article)> fileOfArticleNo;
  // The back references ("infto") and the modal reference list.
  std::function<void(ArticleNo referring, std::string_view title, ArticleNo referenced)>
      addReference;
  std::function<void(ArticleNo referring, ArticleNo referenced)> removeReference;
  std::function<void(ArticleNo article)> showReferrers;
  // The article a marked span is to lead to, picked by the user; nothing when cancelled.
  std::function<std::optional<ArticleNo>()> pickLinkTarget;
  // A string of the program's string list (224).
  std::function<std::string(int number)> programString;
  // The external editor program: the first line of "C:\Morvalen.cfg", mapped to a native path.
  // Not ok with an empty error: no editor is set; not ok with an error (UTF-8): the path cannot
  // be used (an unmapped drive).
  std::function<os::MappedPath()> editorProgram;
  // The view the program remembers as the article view (CurrentArticleView). A private addition
  // is titled only when it is the view in front that answers query 3174; unset: that view.
  std::function<ui::View*()> currentArticleView;
  // Where the store's messages of the external editing go (its warning boxes).
  model::Reporter storeReporter;
};

// Fills fileOfArticleNo ("numfile"), the references ("infto", titles from "texts") and
// pickLinkTarget (the cards of "carts"). The cursors are not owned and must outlive every view
// that holds the services; a null cursor leaves its members unset.
void FillTableCommandServices(ArticleCommandServices& services, tables::Cursor* numfile,
                              tables::Cursor* infto, tables::Cursor* texts, tables::Cursor* carts);

// The title of a private addition to the article titled `title`: Дополнение к "title".
std::string AdditionTitle(std::string_view title);

}  // namespace viewer
