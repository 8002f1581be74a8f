// The builder's own texts (code page 866; a line that begins with byte 3 is centred, lines are
// separated by '\n'), and the messages made of them with a number or a name.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/streams/cp866.h"

namespace builder::text {

using namespace streams::literals;

// The plain menu bar, when "Morvalen.stl" has none for the builder.
inline constexpr std::string_view kMenuTopics = "~Т~емы"_cp;
// The "~" pair encloses the hot letter. Within this bar the marked letters are Т, Н, К and ы, all
// different; a new label needs a letter that none of the others has, or two items would answer to
// one key.
inline constexpr std::string_view kMenuNewArticle = "~Н~овая статья"_cp;
inline constexpr std::string_view kMenuCards = "~К~арточки"_cp;
inline constexpr std::string_view kMenuExit = "В~ы~ход"_cp;
// In the two status texts the marks enclose the whole name of the key, not one letter of a word.
inline constexpr std::string_view kStatusMenu = "~F10~ Меню"_cp;
inline constexpr std::string_view kStatusExit = "~Alt-X~ Выход"_cp;

// Topics.
inline constexpr std::string_view kEnterTopicName = "\x03Введите название темы."_cp;
// The 255 is written out here and is also kEntryMax of the topic table, whose Add returns this
// text; the two have to change together.
inline constexpr std::string_view kFileStringTooLong =
    "\x03Строка файла темы длиннее 255 знаков."_cp;
// A text that ends with a colon is only a first line: the reason or the list belongs on a line
// after it.
inline constexpr std::string_view kTopicsNotRead = "\x03Темы не прочитаны:"_cp;
inline constexpr std::string_view kTopicsNotWritten = "\x03Темы не записаны:"_cp;
inline constexpr std::string_view kMenuNotRebuilt = "\x03Темы записаны, но меню не обновлено:"_cp;
inline constexpr std::string_view kNoTopicsYet = "\x03Тем ещё нет: сначала добавьте тему."_cp;
// Centring holds for one line, so the part after '\n' needs its own byte 3; without it the second
// line would lose its centring.
inline constexpr std::string_view kPickTopics =
    "\x03Выберите темы: Enter на теме добавляет её\n\x03в строку, темы разделяет \";\"."_cp;
// A "\x" escape takes in every hex digit that follows it. A Cyrillic letter ends it, but a text
// beginning with a digit or Latin A to F would need the literal split after "\x03".
inline constexpr std::string_view kPickAtLeastOne = "\x03Выберите хотя бы одну тему."_cp;
// No byte 3 and a blank at the end: this is a beginning to which more text is joined.
inline constexpr std::string_view kTopicTitle = "Тема "_cp;

// Articles and their cards.
inline constexpr std::string_view kEnterTitle = "\x03Введите заголовок статьи."_cp;
// The upper bound is 2^31 - 1, the largest value of a signed 32-bit article number; 0 and negative
// numbers are outside the range.
inline constexpr std::string_view kArticleNumberRange = "\x03Номер статьи: от 1 до 2147483647."_cp;
inline constexpr std::string_view kEnterLinkName = "\x03Введите имя статьи для ссылок."_cp;
inline constexpr std::string_view kLinkNameTooLong = "\x03Имя статьи длиннее 255 знаков."_cp;
inline constexpr std::string_view kLinkNameBlanks =
    "\x03Имя статьи не может начинаться или кончаться пробелом."_cp;
inline constexpr std::string_view kLinkNameCharacters =
    "\x03В имени статьи не может быть знаков { | } и управляющих."_cp;
inline constexpr std::string_view kTooManyLines = "\x03В тексте больше 16380 строк."_cp;
inline constexpr std::string_view kLineTooLong = "\x03В тексте есть строка длиннее 255 знаков."_cp;
inline constexpr std::string_view kEnterTextFile = "\x03Введите имя файла с текстом статьи."_cp;
inline constexpr std::string_view kNoCardsYet = "\x03В базе ещё нет карточек."_cp;
// The example shows the leading zeros and the order: 05.03.2024 is the fifth of March.
inline constexpr std::string_view kDateForm =
    "\x03Дата пишется как дд.мм.гггг, например 05.03.2024."_cp;
inline constexpr std::string_view kStoreAnyway = "\x03Записать статью так?"_cp;
inline constexpr std::string_view kUnknownTargets = "\x03Ссылки ведут к статьям, которых нет:"_cp;

// The editor and the files.
inline constexpr std::string_view kNoEditor = "\x03Не задан путь к редактору."_cp;
inline constexpr std::string_view kEditorNotStarted = "\x03Редактор не запускается:"_cp;
inline constexpr std::string_view kTypedTextKept = "\x03Набранное сохранено в файле"_cp;
inline constexpr std::string_view kNoHelpFile =
    "\x03Не удаётся открыть файл справки Morvalen.hlp."_cp;
inline constexpr std::string_view kNotDone = "\x03Не сделано."_cp;

// "\x03" + text: a centred line of its own.
std::string Centred(std::string_view cp866);
// Lines joined by '\n', each centred; a detail in UTF-8 is converted first.
std::string Lines(std::string_view first, std::string_view second);
// The two arguments are in different code pages. A detail already in code page 866 would be
// converted a second time and its Russian letters garbled.
std::string LinesWithDetail(std::string_view first, std::string_view utf8_detail);

std::string NoTopic(int n);
// The bound is an argument, so the message follows kMaxTopic when that changes.
std::string TopicNumberRange(int highest);
std::string TopicNumberTaken(int n, std::string_view name);
std::string TopicNameTooLong(std::size_t longest);
// Takes the number of the topic that already has the name, as TopicTable::FindByName returns it.
std::string TopicNameTaken(int other);
std::string NoSuchTopic(std::string_view item);
std::string TopicHoldsCards(std::string_view name, int cards);
std::string RemoveTopicQuestion(int n, std::string_view name);

std::string NumberTakenByText(int number, std::string_view title);
std::string NumberTakenByNumfile(int number);
std::string NumberTakenByFilename(int number);
std::string NumberTakenByCard(int number, std::string_view title, int topic);
std::string NameTaken(std::string_view name, int owner);
std::string NoCardsLeft(int article);
std::string ArticleStored(int article, std::string_view topics);
std::string CardsChanged(int article);
std::string EditTitle(int article, std::string_view topics);
std::string MoreTopicsTitle(std::string_view topics);
std::string EditorFailed(int exit_code);
std::string FileNotRead(std::string_view path, std::string_view utf8_reason);
std::string DialogProblem(std::string_view key, std::string_view resource_file,
                          std::string_view utf8_detail);

}  // namespace builder::text
