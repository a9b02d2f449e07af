/*
 * A link holds one kind of target: a URL, an internal path or a resource. Each setter clears the
 * data of the other kinds, which lets operator== compare all three fields directly. url() and
 * internalPath() give an empty value for the kinds they do not belong to.
 */
#include <Wt/WLink>

#include <Wt/WException>

namespace Wt {

WLink::WLink() : type_(Url), resource_(nullptr) {}
WLink::WLink(const char* url) : type_(Url), value_(url), resource_(nullptr) {}
WLink::WLink(const std::string& url) : type_(Url), value_(url), resource_(nullptr) {}
WLink::WLink(WResource* resource) : WLink() { setResource(resource); }

WLink::WLink(Type type, const std::string& value) : WLink() {
  switch (type) {
    case Url:
      setUrl(value);
      break;
    case InternalPath:
      setInternalPath(WString::fromUTF8(value));
      break;
    case Resource:
      // A resource link cannot be built from a string value.
      throw WException("WLink::WLink(type, value): a resource link needs a WResource");
  }
}

void WLink::setUrl(const std::string& url) {
  type_ = Url;
  value_ = url;
  resource_ = nullptr;
}

// An internal-path link also returns its path here.
std::string WLink::url() const { return type_ == Resource ? std::string() : value_; }

void WLink::setResource(WResource* resource) {
  type_ = Resource;
  value_.clear();
  resource_ = resource;
}

void WLink::setInternalPath(const WString& internalPath) {
  type_ = InternalPath;
  value_ = internalPath.toUTF8();
  // Only one leading '#' is removed: "#/about" is stored as "/about".
  if (!value_.empty() && value_[0] == '#') value_.erase(0, 1);
  resource_ = nullptr;
}

WString WLink::internalPath() const {
  return type_ == InternalPath ? WString::fromUTF8(value_) : WString();
}

bool WLink::operator==(const WLink& other) const {
  return type_ == other.type_ && value_ == other.value_ && resource_ == other.resource_;
}

}  // namespace Wt
