#pragma once
// The whole lines of an editor's selection as a list: the line commands
// (sort, comment, uncomment) read them, transform the list and write it back
// over the same lines as one undo step.
//
// The whole selected lines run from column 1 of the selection's first line
// to the end of its last line; without a selection they are the caret's
// line. A selection that ends at column 1 of a line includes that line.

#include <functional>

#include <QLocale>

#include "app/commands/text_transforms.h"

namespace vor {

class TCustomVorEdit;

// The editor's whole selected lines, one entry per line. An empty last line
// of the selection is no entry (it stays as it is when the list is written
// back).
TLineList MarkierteZeilenHolen(TCustomVorEdit& editor);

// Replaces the editor's whole selected lines by `lines`, in one undo step.
void MarkierteZeilenErsetzen(TCustomVorEdit& editor, const TLineList& lines);

// Reads the whole selected lines, lets `transform` change the list and
// writes it back in one undo step.
void TransformSelectedLines(TCustomVorEdit& editor, const std::function<void(TLineList&)>& transform);

// Sorts the whole selected lines as SortLines does, in one undo step. The
// lines are read into one text and their sorted texts swapped into the same
// lines at once, so that a large selection costs no allocation and no
// notification per line; marks stay on their line numbers.
void SortSelectedLines(TCustomVorEdit& editor, bool descending, const QLocale& locale = QLocale());

}  // namespace vor
