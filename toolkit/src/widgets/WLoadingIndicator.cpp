/*
 * Defines the default loading indicator: a plain-text "Loading..." widget with style class
 * Wt-loading, hidden when built.
 */
#include <Wt/WDefaultLoadingIndicator>
#include <Wt/WLoadingIndicator>

namespace Wt {

WLoadingIndicator::~WLoadingIndicator() = default;

WDefaultLoadingIndicator::WDefaultLoadingIndicator()
    : WText(WString::fromUTF8("Loading..."), PlainText) {
  setStyleClass("Wt-loading");
  hide();
}

WDefaultLoadingIndicator::~WDefaultLoadingIndicator() = default;

}  // namespace Wt
