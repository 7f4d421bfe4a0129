/*
 * Turns the tab-separated text of a template into a caption and a list of controls, and finds
 * controls by id. Loading fetches the text from the resource library and hands it to the parser,
 * which splits each line into three fields, checks the id and maps the kind word to its enum
 * value. Parsing is all or nothing: the result grows in a local and reaches the caller only after
 * the last line has passed.
 */
#include "publishing/ui/dialog_template.h"

#include <utility>

#include "platform/resource_strings.h"

namespace ui {
namespace {

struct KindName {
  const char16_t* name;
  ControlKind kind;
};

constexpr KindName kKinds[] = {
    {u"edit", ControlKind::Edit},
    {u"password", ControlKind::Password},
    {u"multiline", ControlKind::Multiline},
    {u"label", ControlKind::Label},
    {u"frame", ControlKind::Frame},
    {u"button", ControlKind::Button},
    {u"defbutton", ControlKind::DefaultButton},
    {u"checkbox", ControlKind::Check},
    {u"radio", ControlKind::Radio},
    {u"droplist", ControlKind::DropList},
    {u"picture", ControlKind::Picture},
    {u"progress", ControlKind::Progress},
    {u"page", ControlKind::Page},
};

// Takes plain decimal digits only, so a sign or blank fails. The limit of five digits keeps n at
// 99999 or less, which cannot overflow; 65536 passes that limit and is refused by the range check.
// *id is written only on success.
bool parseId(const std::u16string& text, int32_t* id) {
  if (text.empty() || text.size() > 5) return false;
  int32_t n = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return false;
    n = n * 10 + (c - u'0');
  }
  if (n > 0xFFFF) return false;
  *id = n;
  return true;
}

// Splits "A<TAB>B<TAB>C" into three fields.
bool fields(const std::u16string& line, std::u16string* a, std::u16string* b, std::u16string* c) {
  size_t t1 = line.find(u'\t');
  if (t1 == std::u16string::npos) return false;
  // Only the first two tabs separate fields; a further one stays in the label.
  size_t t2 = line.find(u'\t', t1 + 1);
  if (t2 == std::u16string::npos) return false;
  *a = line.substr(0, t1);
  *b = line.substr(t1 + 1, t2 - t1 - 1);
  *c = line.substr(t2 + 1);
  return true;
}

}  // namespace

// With repeated ids, as 65535 may be, the first in template order wins. The pointer is valid only
// while controls is unchanged.
const TemplateControl* DialogTemplate::find(int32_t controlId) const {
  for (const TemplateControl& c : controls)
    if (c.id == controlId) return &c;
  return nullptr;
}

bool DialogTemplate::parse(const std::u16string& text, DialogTemplate* out) {
  DialogTemplate t;
  bool first = true;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(u'\n', start);
    if (end == std::u16string::npos) end = text.size();
    std::u16string line = text.substr(start, end - start), kind, idText, label;
    start = end + 1;
    int32_t id;
    // An empty line between entries has no tabs and fails here, whereas a final newline just ends
    // the loop.
    if (!fields(line, &kind, &idText, &label) || !parseId(idText, &id)) return false;
    if (first) {
      // "dialog" is not in kKinds, so a second such line is refused as an unknown kind.
      if (kind != u"dialog") return false;
      t.id = id;
      t.caption = label;
      first = false;
      continue;
    }
    const KindName* known = nullptr;
    for (const KindName& k : kKinds)
      if (kind == k.name) known = &k;
    if (!known) return false;
    t.controls.push_back({known->kind, id, label});
  }
  if (first) return false;
  *out = std::move(t);
  return true;
}

bool DialogTemplate::load(int32_t id, DialogTemplate* out) {
  std::u16string text;
  // Negative ids are refused before the cast, which would wrap them to large values. The id
  // comparison comes last because out->id is set by parse.
  return id >= 0 && lx::loadResourceTemplate(static_cast<uint32_t>(id), &text) && parse(text, out) && out->id == id;
}

}  // namespace ui
