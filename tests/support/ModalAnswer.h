#pragma once

#include <QApplication>
#include <QTimer>
#include <functional>

// Answers the modal window of type W that the next action opens, as the user would. The timer dies
// with the object, so an answer that found no such window never reaches a later test.
template <class W>
class ModalAnswer {
public:
    explicit ModalAnswer(std::function<void(W*)> answer)
    {
        FTimer.setSingleShot(true);
        QObject::connect(&FTimer, &QTimer::timeout, [this, answer] {
            if (auto* window = qobject_cast<W*>(QApplication::activeModalWidget())) {
                Shown = true;
                answer(window);
            }
        });
        FTimer.start(0);
    }
    bool Shown = false;

private:
    QTimer FTimer;
};
