/*
 * Renders a model item as a WText showing its DisplayRole text, wrapped in a WAnchor when LinkRole
 * holds a WLink. Each update reuses the widget it is given when it has the expected kind and
 * builds a new one otherwise, so the caller must place whatever comes back. Text is plain unless
 * the item carries ItemIsXHTMLText.
 */
#include <Wt/WItemDelegate>

#include <Wt/WAbstractItemModel>
#include <Wt/WAnchor>
#include <Wt/WText>

namespace Wt {

namespace {

void showText(WText* text, const WString& value, TextFormat format) {
  text->setTextFormat(format);
  text->setText(value);
}

// An anchor made by this delegate holds exactly one WText.
WAnchor* updateAnchor(WWidget* widget, const WLink& link, const WString& value,
                      TextFormat format) {
  WAnchor* anchor = dynamic_cast<WAnchor*>(widget);
  WText* text = anchor ? dynamic_cast<WText*>(anchor->widget(0)) : nullptr;
  // If the given widget is not such an anchor, a fresh anchor with its own text is built and the
  // given widget is left to the caller.
  if (!text) {
    anchor = new WAnchor();
    text = new WText(anchor);
  }
  anchor->setLink(link);
  showText(text, value, format);
  return anchor;
}

WText* updateText(WWidget* widget, const WString& value, TextFormat format) {
  // A previous anchor is not a WText, so an item that lost its link gets a new text widget.
  WText* text = dynamic_cast<WText*>(widget);
  if (!text) text = new WText();
  showText(text, value, format);
  return text;
}

}  // namespace

WItemDelegate::WItemDelegate(WObject* parent) : WAbstractItemDelegate(parent) {}

WItemDelegate::~WItemDelegate() = default;

WWidget* WItemDelegate::update(WWidget* widget, const WModelIndex& index,
                               WFlags<ViewItemRenderFlag>) {
  const WString value = asString(index.data(DisplayRole));
  // Model texts are data, not markup, unless the item says otherwise.
  const TextFormat format = (index.flags() & ItemIsXHTMLText) ? XHTMLText : PlainText;
  const boost::any linkData = index.data(LinkRole);
  if (const WLink* link = boost::any_cast<WLink>(&linkData))
    return updateAnchor(widget, *link, value, format);
  return updateText(widget, value, format);
}

}  // namespace Wt
