#pragma once

#include <QWidget>

class QLabel;

// The wait window shown while an update runs: a clock face and the caption its owner gives it.
class TFWait : public QWidget {
    Q_OBJECT
public:
    explicit TFWait(QWidget* owner);

    QLabel* Image1;
};

extern TFWait* FWait;
