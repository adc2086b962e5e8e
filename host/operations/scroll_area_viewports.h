// Replacing a scroll area's viewport, which Qt's text edits lay their text
// out for. GUI thread only.
#pragma once

class QAbstractScrollArea;
class QWidget;

namespace vorn::uihost {

/// QAbstractScrollArea::setViewport, except that a text edit's (or plain
/// text edit's) document is laid out for the new viewport. Qt deletes the
/// old viewport but leaves the document's layout measuring text on it, and
/// the next layout (a resize, a new text) read the deleted widget.
void setViewportKeepingTextLayout(QAbstractScrollArea* area, QWidget* viewport);

}  // namespace vorn::uihost
