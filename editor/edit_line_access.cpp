/*
 * Answers line count and line text queries from the control's line store, turning 1-based line
 * numbers into its 0-based indexes.
 */
#include "editor/edit_line_access.h"

#include "editor/edit.h"
#include "text/edit_lines.h"

namespace vor {

int32_t LineCountOf(const TCustomVorEdit& edit) { return edit.Lines()->GetCount(); }

std::string LineTextOf(const TCustomVorEdit& edit, int32_t line) {
    const TVorEditLines& lines = *edit.Lines();
    return line >= 1 && line <= lines.GetCount() ? lines.GetString(line - 1) : std::string();
}

}  // namespace vor
