#pragma once

#include "search/searchpattern.h"

#include <QWidget>

class QCheckBox;

namespace quarn {

class FindQueryEdit;

// The Find window's "Containing:": text or bytes the files found must hold,
// with Match Case and Hex. Object names FindContaining, FindMatchCase and
// FindHex. Tab leaves the results' way as it always was (from the query
// straight to the results): these take the focus by their Alt-keys or a
// click, and Tab goes on from one to the next and then to the query. Down
// in the text goes into the results and Esc closes the window, as in the
// query.
class FindContentBar : public QWidget {
    Q_OBJECT

public:
    explicit FindContentBar(QWidget *parent = nullptr);

    // Whether there is anything to look for inside the files.
    bool isActive() const;
    // What to look for; throws PatternError with the reason it cannot be
    // looked for.
    SearchPattern pattern() const;
    FindQueryEdit *edit() const { return m_edit; }

signals:
    // The text or a choice changed.
    void changed();
    void resultsRequested();
    void closeRequested();

protected:
    bool focusNextPrevChild(bool next) override;

private:
    void updateChoices();

    FindQueryEdit *m_edit;
    QCheckBox *m_matchCase;
    QCheckBox *m_hex;
};

} // namespace quarn
