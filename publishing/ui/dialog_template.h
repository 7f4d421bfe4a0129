// A dialog template of the resource library: the caption and the controls
// with their ids, kinds and labels, from which a view builds its widgets.
// The library hands a template out as text, one line per entry:
//
//   dialog<TAB>5705<TAB>Publication Title        first line: id and caption
//   label<TAB>65535<TAB>Title of the publication: a control: kind, id, label
//   edit<TAB>5735<TAB>
//
// Id 65535 is a label nobody refers to; a "page" line names the template of
// a property page of a sheet.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ui {

enum class ControlKind {
  Edit,
  Password,
  Multiline,
  Label,
  Frame,
  Button,
  DefaultButton,  // the one Enter presses
  Check,
  Radio,
  DropList,
  Picture,
  Progress,
  Page,
};

struct TemplateControl {
  ControlKind kind;
  int32_t id;
  std::u16string label;
};

struct DialogTemplate {
  int32_t id = 0;
  std::u16string caption;
  std::vector<TemplateControl> controls;  // in the order of the template

  // The control with the id; null when the template has none.
  const TemplateControl* find(int32_t controlId) const;

  // Reads the text form; false for text that is not a template.
  static bool parse(const std::u16string& text, DialogTemplate* out);
  // Template id of the program's resource library; false when it has none.
  static bool load(int32_t id, DialogTemplate* out);
};

}  // namespace ui
