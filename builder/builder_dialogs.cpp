/*
 * Turns a loaded dialog into typed pointers to the fields the builder fills and reads. Each finder
 * takes the data views in tab order, casts them by position and gives nullopt unless the count and
 * the types fit, so the pointers in a returned structure are not null. The structures own nothing.
 */
#include "builder/builder_dialogs.h"

#include <algorithm>

#include "builder/messages.h"

namespace builder {

namespace {

// An index past the end and a view of another type both give null, so the finders can cast first
// and test afterwards.
template <typename T>
T* ViewAs(const std::vector<ui::View*>& views, std::size_t index) {
  return index < views.size() ? dynamic_cast<T*>(views[index]) : nullptr;
}

}  // namespace

std::vector<ui::View*> DataViews(const ui::Group& group) {
  std::vector<ui::View*> views = group.Subviews();
  std::reverse(views.begin(), views.end());  // front to back is the reverse of tab order
  // Views without data drop out here, so adding one to a dialog does not shift the positions the
  // finders use.
  std::erase_if(views, [](const ui::View* view) { return view->DataSize() == 0; });
  return views;
}

std::optional<TopicViews> TopicViewsOf(const ui::Group& dialog) {
  const std::vector<ui::View*> views = DataViews(dialog);
  TopicViews found{ViewAs<widgets::NumberInputLine>(views, 0), ViewAs<ui::InputLine>(views, 1),
                   ViewAs<ui::InputLine>(views, 2)};
  if (views.size() != 3 || found.number == nullptr || found.name == nullptr ||
      found.file_string == nullptr) {
    return std::nullopt;
  }
  return found;
}

std::optional<NameViews> NameViewsOf(const ui::Group& dialog) {
  const std::vector<ui::View*> views = DataViews(dialog);
  NameViews found{ViewAs<ui::InputLine>(views, 0)};
  if (views.size() != 1 || found.name == nullptr) return std::nullopt;
  return found;
}

std::optional<ArticleViews> ArticleViewsOf(const ui::Group& dialog) {
  const std::vector<ui::View*> views = DataViews(dialog);
  ArticleViews found{ViewAs<ui::InputLine>(views, 0), ViewAs<ui::InputLine>(views, 1),
                     ViewAs<ui::RadioButtons>(views, 2), ViewAs<ui::InputLine>(views, 3)};
  // Types alone cannot tell the number from the link name, as both are input lines; only their tab
  // order does.
  if (views.size() != 4 || found.number == nullptr || found.link_name == nullptr ||
      found.source == nullptr || found.file == nullptr) {
    return std::nullopt;
  }
  return found;
}

std::optional<DateViews> DateViewsOf(const ui::Group& dialog) {
  const std::vector<ui::View*> views = DataViews(dialog);
  DateViews found{ViewAs<ui::InputLine>(views, 0)};
  if (views.size() != 1 || found.date == nullptr) return std::nullopt;
  return found;
}

std::string DialogProblem(std::string_view key, std::string_view detail) {
  return text::DialogProblem(key, kResourceFileName, detail);
}

}  // namespace builder
