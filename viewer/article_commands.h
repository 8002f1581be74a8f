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
#include "viewer/commands.h"
#include "viewer/text_source.h"

namespace ui {
class View;
}

namespace viewer {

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
  std::uint16_t* text_view_mode = nullptr;
  // The file name of an article ("numfile"); empty when it has none.
  std::function<std::string(ArticleNo article)> file_of_article_no;
  // The back references ("infto") and the modal reference list.
  std::function<void(ArticleNo referring, std::string_view title, ArticleNo referenced)>
      add_reference;
  std::function<void(ArticleNo referring, ArticleNo referenced)> remove_reference;
  std::function<void(ArticleNo article)> show_referrers;
  // The article a marked span is to lead to, picked by the user; nothing when cancelled.
  std::function<std::optional<ArticleNo>()> pick_link_target;
  // A string of the program's string list (224).
  std::function<std::string(int number)> program_string;
  // The external editor program: the first line of "C:\Morvalen.cfg", mapped to a native path.
  // Not ok with an empty error: no editor is set; not ok with an error (UTF-8): the path cannot
  // be used (an unmapped drive).
  std::function<os::MappedPath()> editor_program;
  // The view the program remembers as the article view (CurrentArticleView). A private addition
  // is titled only when it is the view in front that answers query 3174; unset: that view.
  std::function<ui::View*()> current_article_view;
  // Where the store's messages of the external editing go (its warning boxes).
  model::Reporter store_reporter;
};

// Fills file_of_article_no ("numfile"), the references ("infto", titles from "texts") and
// pick_link_target (the cards of "carts"). The cursors are not owned and must outlive every view
// that holds the services; a null cursor leaves its members unset.
void FillTableCommandServices(ArticleCommandServices& services, tables::Cursor* numfile,
                              tables::Cursor* infto, tables::Cursor* texts, tables::Cursor* carts);

// The title of a private addition to the article titled `title`: Дополнение к "title".
std::string AdditionTitle(std::string_view title);

}  // namespace viewer
