/*
 * Presents the hex view to assistive technology as read-only, multi-line text. The text, its
 * length and its pieces all come from shown, which asks the view for its visible rows anew on each
 * call. Offsets therefore count from the first row on screen and mean other bytes once the view
 * scrolls.
 */
#include "ui/hexviewaccessible.h"

#include "ui/hexview.h"

namespace quarn {

HexViewAccessible::HexViewAccessible(HexView *view)
    : QAccessibleWidget(view, QAccessible::EditableText)
{
}

HexView *HexViewAccessible::view() const
{
    // Holds because the constructor accepts nothing but a HexView.
    return static_cast<HexView *>(widget());
}

void *HexViewAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The cast matters: the text interface is the second base, at another address than `this`, and
    // the void pointer would lose that difference.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State HexViewAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = true;
    state.multiLine = true;
    return state;
}

QString HexViewAccessible::shown() const
{
    return view()->visibleText();
}

QString HexViewAccessible::text(QAccessible::Text kind) const
{
    if (kind == QAccessible::Value)
        return shown();
    return QAccessibleWidget::text(kind);
}

void HexViewAccessible::selection(int, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = 0;
}

QString HexViewAccessible::text(int startOffset, int endOffset) const
{
    return shown().mid(startOffset, endOffset - startOffset);
}

int HexViewAccessible::characterCount() const
{
    return int(shown().size());
}

QString HexViewAccessible::attributes(int offset, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = offset;
    return {};
}

void installHexViewAccessible()
{
    // A static's initializer runs once, so later views don't install the factory again.
    static const bool installed = [] {
        QAccessible::installFactory([](const QString &className, QObject *object) -> QAccessibleInterface * {
            // The class name includes the namespace. For other classes null lets Qt go on looking.
            if (className == QLatin1String("quarn::HexView") && object && object->isWidgetType())
                return new HexViewAccessible(static_cast<HexView *>(object));
            return nullptr;
        });
        return true;
    }();
    (void)installed;
}

} // namespace quarn
