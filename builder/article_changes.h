// The builder's changes to articles and topics, each one locked change (builder_tables.h).
//
//   new article     locks "carts" (kind 2), "texts", "filename" and "numfile" (kind 1): the
//                   text in the article text store, its "filename" and "numfile" rows, the
//                   references of its links in "infto", and a card in each of its topics
//   its cards       locks "carts" (kind 2) and "texts" (kind 1): Title, Info1, Info2 and Date of
//                   the article's cards in every topic, new cards in more topics, the title of
//                   its "texts" row and of the references it makes
//   the topics      lock "carts" (kind 2), so that two builders never write the topic files at
//                   once and no card comes into a topic while it is removed; the files are
//                   read afresh under the lock
//
// "carts" is held with kind 2 so that the card operations inside can take and give back kind 1
// as they always do; "texts" with kind 1 so that the store can do the same with kind 2. Every
// number and name is checked again under the locks, since another station may have taken it
// since the user typed it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "builder/builder_tables.h"
#include "builder/topic_table.h"
#include "model/card_record.h"
#include "platform/streams/type_registry.h"

namespace builder {

struct NewArticle {
  ArticleNo number = 0;
  std::string title;  // code page 866, as the cards' Title (at most 60)
  std::string info1;
  std::string info2;
  std::string link_name;             // its name in "filename" and "numfile"
  std::vector<std::int16_t> topics;  // one card in each
  std::vector<std::string> lines;    // the stored lines, markup included
  model::CardDate date;
};

// The targets of the links in `lines` that no article is named by in "filename", other than
// `own_name` (the article's own, registered with it), each once, in the order first met.
std::vector<std::string> UnknownLinkTargets(tables::Cursor& filename,
                                            const std::vector<std::string>& lines,
                                            std::string_view own_name);

// Stores `article` as a new article. Refused, with nothing written, when its number or name is
// taken or unusable, its title is empty, it has no topic, or a line is longer than 255.
ChangeOutcome CreateArticle(const BuilderTables& tables, const NewArticle& article);

struct CardChange {
  std::string title;
  std::string info1;
  std::string info2;
  model::CardDate date;
  std::vector<std::int16_t> more_topics;  // a topic that has a card of the article already is left
};

// Rewrites the live cards of `article` in every topic with `change` (their marks stay), adds a
// card without marks to each further topic, and gives the article's "texts" row and the
// references it makes the new title. Refused when the article has no live card or the title is
// empty.
ChangeOutcome ChangeArticleCards(const BuilderTables& tables, ArticleNo article,
                                 const CardChange& change);

// Changes the topic files of `directory`: reads them afresh under the lock, lets `edit` change
// them (it returns a refusal for the user, or empty), writes them (topic_table.h) and then
// rebuilds the topic items of "Morvalen.mnu" as the menu builder vekodra does. A menu that
// cannot be rebuilt does not undo the topics; the outcome's message says so.
ChangeOutcome ChangeTopics(const BuilderTables& tables, const std::filesystem::path& directory,
                           const streams::TypeRegistry& registry,
                           const std::function<std::string(TopicTable& topics)>& edit);

// The edit that removes topic `n`, refused while the topic holds live cards.
std::function<std::string(TopicTable& topics)> RemoveTopicEdit(tables::Cursor& carts, int n);

}  // namespace builder
