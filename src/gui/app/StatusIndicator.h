#pragma once

#include <QLabel>
#include <QString>

namespace kestrix {

// One of the indicator's lights. It keeps its colour while a command has the
// window locked, which is when the yellow light matters most; a plain label
// would draw its picture greyed out then.
class IndicatorLight : public QLabel
{
    Q_OBJECT

public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The action text with its four lights, through which the add command and
// the input box say what they are doing. Exactly one light shows at a time.
class StatusIndicator
{
public:
    enum class Light { Gray, Yellow, Green, Red };

    StatusIndicator(QLabel *action, QLabel *gray, QLabel *yellow, QLabel *green, QLabel *red);

    void show(Light light, const QString &text);
    void showReady() { show(Light::Gray, QStringLiteral("Ready to go...")); }
    void showWorking() { show(Light::Yellow, QStringLiteral("Finding Ip address...")); }
    void showFound() { show(Light::Green, QStringLiteral("Done!")); }
    void showFailed(const QString &text) { show(Light::Red, text); }

    Light light() const { return m_light; }

private:
    QLabel *m_action;
    QLabel *m_lights[4];
    Light m_light = Light::Gray;
};

} // namespace kestrix
