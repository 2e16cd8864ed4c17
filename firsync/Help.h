#pragma once

#include <QWidget>

class QFrame;
class QTextEdit;

// The instruction window: the steps of a migration, read-only. Created hidden at start and kept
// for the whole run; closing it only hides it.
class TFHelp : public QWidget {
    Q_OBJECT
public:
    explicit TFHelp(QWidget* parent = nullptr);

    QFrame* Panel1;  // margins around the text: top,
    QFrame* Panel2;  // bottom,
    QFrame* Panel3;  // left,
    QFrame* Panel4;  // right
    QTextEdit* RichEdit1;

    // The window's text, line by line.
    static const QStringList& Lines();
};

extern TFHelp* FHelp;
