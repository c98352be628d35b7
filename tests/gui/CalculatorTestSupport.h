#pragma once

#include <functional>

#include <QApplication>
#include <QDialog>
#include <QTimer>

namespace orvento::gui::test {

// Acts on the next modal dialog once it is shown (from inside its exec()), then closes it with
// accept or reject unless act did.
inline void whenModalShown(std::function<void(QDialog&)> act, bool accept) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act = std::move(act), accept] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) return;
        timer->stop();
        timer->deleteLater();
        act(*dialog);
        if (dialog->isVisible()) accept ? dialog->accept() : dialog->reject();
    });
    timer->start();
}

}  // namespace orvento::gui::test
