#pragma once

#include "ui/plaintextdelegate.h"

class QFontMetrics;

namespace quarn {

// The tree's delegate: its root's text is a whole path (with "(+N below)"
// for archives in load order), and where it does not fit, the folders are
// elided in the middle, never the top archive's file name.
class RootCaptionDelegate : public PlainTextDelegate {
    Q_OBJECT

public:
    using PlainTextDelegate::PlainTextDelegate;

    // `text` fitted into `width` pixels: whole when it fits; otherwise what
    // follows its last '/' stays whole and what comes before it is elided
    // in the middle, down to the ellipsis; only when even the name does not
    // fit is the name itself elided.
    static QString fitted(const QString &text, const QFontMetrics &metrics, int width);

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};

} // namespace quarn
