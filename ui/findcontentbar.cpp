/*
 * Gathers the text and the two choices of a content query and turns them into a SearchPattern on
 * request. Edits and toggles end in changed(), on which the owner reads isActive() and then
 * pattern() anew, as no pattern is kept here. The Hex box also governs the others: updateChoices()
 * fits the hint and Match Case to it. Tab between the controls is handled by focusNextPrevChild()
 * rather than by the focus policy.
 */
#include "ui/findcontentbar.h"

#include "ui/findqueryedit.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>
#include <vector>

namespace quarn {

namespace {

const char *const TextHint = "Text inside the files, e.g. RIFF";
const char *const HexHint = "Bytes in hex, e.g. 52 49 46 46";

} // namespace

FindContentBar::FindContentBar(QWidget *parent)
    : QWidget(parent)
    , m_edit(new FindQueryEdit(this))
    , m_matchCase(new QCheckBox(QStringLiteral("Match &Case"), this))
    , m_hex(new QCheckBox(QStringLiteral("He&x"), this))
{
    setObjectName(QStringLiteral("FindContentBar"));
    m_edit->setObjectName(QStringLiteral("FindContaining"));
    m_edit->setAccessibleName(QStringLiteral("Containing"));
    m_matchCase->setObjectName(QStringLiteral("FindMatchCase"));
    m_hex->setObjectName(QStringLiteral("FindHex"));
    m_hex->setToolTip(QStringLiteral("Look for bytes given in hex"));
    auto *label = new QLabel(QStringLiteral("Con&taining:"), this);
    label->setBuddy(m_edit);
    // Click focus alone keeps the three out of the window's Tab chain, so a Tab from elsewhere
    // does not stop here.
    for (QWidget *control : {static_cast<QWidget *>(m_edit), static_cast<QWidget *>(m_matchCase),
                             static_cast<QWidget *>(m_hex)})
        control->setFocusPolicy(Qt::ClickFocus);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_matchCase);
    layout->addWidget(m_hex);
    setTabOrder(m_edit, m_matchCase);
    setTabOrder(m_matchCase, m_hex);

    connect(m_edit, &QLineEdit::textChanged, this, &FindContentBar::changed);
    // With no text there is no content query, so a toggle changes nothing that would need a new
    // run.
    connect(m_matchCase, &QCheckBox::toggled, this, [this] {
        if (isActive())
            emit changed();
    });
    connect(m_hex, &QCheckBox::toggled, this, [this] {
        // Done even with no text, since that is when the placeholder is seen.
        updateChoices();
        if (isActive())
            emit changed();
    });
    connect(m_edit, &FindQueryEdit::resultsRequested, this, &FindContentBar::resultsRequested);
    connect(m_edit, &FindQueryEdit::closeRequested, this, &FindContentBar::closeRequested);
    // No toggle has happened yet, so the first hint has to be set here.
    updateChoices();
}

void FindContentBar::updateChoices()
{
    // Bytes are bytes: only text has letters of two cases.
    m_matchCase->setEnabled(!m_hex->isChecked());
    m_edit->setPlaceholderText(QLatin1String(m_hex->isChecked() ? HexHint : TextHint));
}

bool FindContentBar::isActive() const
{
    // Nothing is trimmed: a single space counts as something to look for.
    return !m_edit->text().isEmpty();
}

SearchPattern FindContentBar::pattern() const
{
    // toStdString() gives UTF-8, so non-ASCII letters reach SearchPattern as several bytes each.
    // In hex Match Case is not read, though its tick is kept for the return to text.
    const std::string text = m_edit->text().toStdString();
    if (m_hex->isChecked())
        return SearchPattern::hex(text);
    return SearchPattern::text(text, m_matchCase->isChecked() ? LetterCase::Exact : LetterCase::Ignore);
}

bool FindContentBar::focusNextPrevChild(bool next)
{
    // Within the bar, from one control to the next it may take; past its
    // ends, on as the window's order goes.
    std::vector<QWidget *> controls;
    for (QWidget *control : {static_cast<QWidget *>(m_edit), static_cast<QWidget *>(m_matchCase),
                             static_cast<QWidget *>(m_hex)})
        if (control->isEnabled())
            controls.push_back(control);
    const auto at = std::find(controls.begin(), controls.end(), focusWidget());
    if (at != controls.end()) {
        // With Hex ticked, Match Case is disabled and the list is the edit and the Hex box: Tab
        // from the edit gives 0 + 1 = 1, the Hex box, and Tab from there gives 2, past the end,
        // which is left to QWidget.
        const auto to = (at - controls.begin()) + (next ? 1 : -1);
        if (to >= 0 && to < static_cast<std::ptrdiff_t>(controls.size())) {
            controls[static_cast<std::size_t>(to)]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return QWidget::focusNextPrevChild(next);
}

} // namespace quarn
