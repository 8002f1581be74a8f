/*
 * Builds the builder's messages in code page 866 from fixed Russian pieces and the caller's
 * numbers and names. The functions join the pieces with Str, give each line its centring byte
 * through Centred, and put two-line messages together with Lines or LinesWithDetail. Names and
 * titles go in as they are, so they must already be in code page 866; only the arguments marked
 * utf8 are converted. Dialog titles are the exception to centring and carry no leading byte.
 */
#include "builder/messages.h"

namespace builder::text {

namespace {

// The pieces of the messages below; literals stand at namespace scope.
constexpr std::string_view kNumber = "Номер "_cp;
// The pieces carry their own blanks and half of the quotes and brackets; the function that uses a
// piece adds the other half, so change the two together.
constexpr std::string_view kNoTopicOf = "Темы с номером "_cp;
constexpr std::string_view kIsMissing = " нет."_cp;
constexpr std::string_view kTopicNumbers = "Номер темы: от 0 до "_cp;
// Opens a quote that TopicNumberTaken closes after the name.
constexpr std::string_view kTakenByTopic = " уже занят темой \""_cp;
constexpr std::string_view kNameLongerThan = "Название темы длиннее "_cp;
constexpr std::string_view kCharacters = " знаков."_cp;
constexpr std::string_view kNameOfTopic = "Тема с таким названием уже есть: номер "_cp;
constexpr std::string_view kNoSuchTopic = "Нет такой темы: \""_cp;
constexpr std::string_view kInTopic = "В теме \""_cp;
// Closes the quote around the topic's name and opens the bracket for the card count.
constexpr std::string_view kHoldsCards = "\" есть карточки ("_cp;
constexpr std::string_view kCannotRemove = "тему с карточками удалить нельзя."_cp;
constexpr std::string_view kRemoveTopic = "Удалить тему "_cp;
constexpr std::string_view kTakenByText = " уже занят статьёй \""_cp;
// Ends the sentence itself, so NumberTakenByNumfile adds no full stop; the same holds for the
// filename piece below.
constexpr std::string_view kTakenByNumfile = " уже занят: у него есть имя в numfile."_cp;
constexpr std::string_view kTakenByFilename = " уже занят: его называет filename."_cp;
constexpr std::string_view kTakenByCard = " уже занят карточкой \""_cp;
constexpr std::string_view kCardInTopic = "\" в теме "_cp;
constexpr std::string_view kName = "Имя \""_cp;
constexpr std::string_view kNameOwnedBy = "\" уже есть у статьи "_cp;
constexpr std::string_view kOfArticle = "У статьи "_cp;
constexpr std::string_view kNoCardsLeft = " больше нет карточек."_cp;
constexpr std::string_view kArticle = "Статья "_cp;
constexpr std::string_view kStoredInTopics = " записана, карточки в темах: "_cp;
constexpr std::string_view kCardsOfArticle = "Карточки статьи "_cp;
constexpr std::string_view kChanged = " изменены."_cp;
constexpr std::string_view kTopicsAre = ", темы "_cp;
constexpr std::string_view kMoreTopics = "Ещё темы статьи (сейчас "_cp;
constexpr std::string_view kEditorFailed = "Редактор завершился с ошибкой (код "_cp;
constexpr std::string_view kNotStored = "статья не записана."_cp;
constexpr std::string_view kFileNotRead = "Не могу прочитать файл \""_cp;
constexpr std::string_view kDialog = "Диалог \""_cp;
constexpr std::string_view kDialogIn = "\" в "_cp;
constexpr std::string_view kDialogUnfit = " не годится для редактора тем:"_cp;

// A string_view cannot be joined to a std::string with +, so each piece is copied into a string
// first.
std::string Str(std::string_view text) { return std::string(text); }

}  // namespace

// Marks one line only: in a message of two lines each needs its own byte, so centre the lines
// before joining them.
std::string Centred(std::string_view cp866) { return "\x03" + std::string(cp866); }

std::string Lines(std::string_view first, std::string_view second) {
  return std::string(first) + "\n" + std::string(second);
}

// `first` must come already centred and in code page 866; the detail alone is converted, since
// converting both would garble the Russian text.
std::string LinesWithDetail(std::string_view first, std::string_view utf8_detail) {
  return Lines(first, Centred(streams::Utf8ToCp866(utf8_detail)));
}

std::string NoTopic(int n) {
  return Centred(Str(kNoTopicOf) + std::to_string(n) + Str(kIsMissing));
}

// The limit is printed from the argument, so the message follows the range the caller really
// tested.
std::string TopicNumberRange(int highest) {
  return Centred(Str(kTopicNumbers) + std::to_string(highest) + ".");
}

std::string TopicNumberTaken(int n, std::string_view name) {
  return Centred(Str(kNumber) + std::to_string(n) + Str(kTakenByTopic) + Str(name) + "\".");
}

std::string TopicNameTooLong(std::size_t longest) {
  return Centred(Str(kNameLongerThan) + std::to_string(longest) + Str(kCharacters));
}

std::string TopicNameTaken(int other) {
  return Centred(Str(kNameOfTopic) + std::to_string(other) + ".");
}

// ParsePickedTopics passes the item trimmed but otherwise as typed, so the user can find it in the
// line.
std::string NoSuchTopic(std::string_view item) {
  return Centred(Str(kNoSuchTopic) + Str(item) + "\".");
}

// With 4 cards the first line ends in "(4):" and the second gives the reason; both are centred
// separately.
std::string TopicHoldsCards(std::string_view name, int cards) {
  return Lines(Centred(Str(kInTopic) + Str(name) + Str(kHoldsCards) + std::to_string(cards) + "):"),
               Centred(kCannotRemove));
}

std::string RemoveTopicQuestion(int n, std::string_view name) {
  return Centred(Str(kRemoveTopic) + std::to_string(n) + " \"" + Str(name) + "\"?");
}

std::string NumberTakenByText(int number, std::string_view title) {
  return Centred(Str(kNumber) + std::to_string(number) + Str(kTakenByText) + Str(title) + "\".");
}

std::string NumberTakenByNumfile(int number) {
  return Centred(Str(kNumber) + std::to_string(number) + Str(kTakenByNumfile));
}

std::string NumberTakenByFilename(int number) {
  return Centred(Str(kNumber) + std::to_string(number) + Str(kTakenByFilename));
}

// Names the topic as well as the title, because one article may have cards in several topics.
std::string NumberTakenByCard(int number, std::string_view title, int topic) {
  return Centred(Str(kNumber) + std::to_string(number) + Str(kTakenByCard) + Str(title) +
                 Str(kCardInTopic) + std::to_string(topic) + ".");
}

std::string NameTaken(std::string_view name, int owner) {
  return Centred(Str(kName) + Str(name) + Str(kNameOwnedBy) + std::to_string(owner) + ".");
}

std::string NoCardsLeft(int article) {
  return Centred(Str(kOfArticle) + std::to_string(article) + Str(kNoCardsLeft));
}

// `topics` is a finished list put in as it stands; the full stop is added here, so the list should
// not end with one.
std::string ArticleStored(int article, std::string_view topics) {
  return Centred(Str(kArticle) + std::to_string(article) + Str(kStoredInTopics) + Str(topics) +
                 ".");
}

std::string CardsChanged(int article) {
  return Centred(Str(kCardsOfArticle) + std::to_string(article) + Str(kChanged));
}

// A title for a dialog, so it has neither the centring byte nor a full stop.
std::string EditTitle(int article, std::string_view topics) {
  return Str(kArticle) + std::to_string(article) + Str(kTopicsAre) + Str(topics);
}

// The bracket closed here is opened inside kMoreTopics.
std::string MoreTopicsTitle(std::string_view topics) {
  return Str(kMoreTopics) + Str(topics) + ")";
}

std::string EditorFailed(int exit_code) {
  return Lines(Centred(Str(kEditorFailed) + std::to_string(exit_code) + "):"), Centred(kNotStored));
}

// The path goes in unconverted while the reason is taken as UTF-8, so the two arguments need
// different encodings.
std::string FileNotRead(std::string_view path, std::string_view utf8_reason) {
  return LinesWithDetail(Centred(Str(kFileNotRead) + Str(path) + "\":"), utf8_reason);
}

std::string DialogProblem(std::string_view key, std::string_view resource_file,
                          std::string_view utf8_detail) {
  std::string text =
      Centred(Str(kDialog) + Str(key) + Str(kDialogIn) + Str(resource_file) + Str(kDialogUnfit));
  // Without a detail the message stays one line; adding an empty one would leave a second line
  // holding nothing but the centring byte.
  return utf8_detail.empty() ? text : LinesWithDetail(text, utf8_detail);
}

}  // namespace builder::text
