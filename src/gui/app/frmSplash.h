#pragma once

#include <QWidget>

class QFrame;
class QLabel;

namespace kestrix {

// The window that covers the first second of a run. A key or a click on its
// frame closes it early.
class frmSplash : public QWidget
{
    Q_OBJECT

public:
    explicit frmSplash(QWidget *parent = nullptr);

    QFrame *Frame1 = nullptr;
    QLabel *lblProductName = nullptr;
    QLabel *imgLogo = nullptr;
    QLabel *lblPlatform = nullptr;
    QLabel *lblVersion = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Form_Load();
};

} // namespace kestrix
