#pragma once

#include <QDialog>

#include <functional>

class Orvalis;
class ViewSettings;
class QComboBox;
class QFormLayout;
class QPushButton;

// The control's own settings dialog: colours, fonts, row height, grid lines,
// ruler ticks, zoom, snapping and how a drop is timed. Every change applies
// to the view at once; nothing is stored.
class SettingsDialog : public QDialog
{
    Q_OBJECT

public:
    // The view's own colours (background, grid lines) have no members on the
    // control: the dialog changes them in settings and calls changed().
    SettingsDialog(Orvalis *view, ViewSettings &settings, std::function<void()> changed);

private:
    // The dialog's rows, in the order they are shown.
    void addTitleAndColourRows(QFormLayout *form);
    void addScaleRows(QFormLayout *form);
    void addDropRow(QFormLayout *form);
    void addFontRow(QFormLayout *form);
    void chooseBarColour();
    void chooseFont();
    void showBarColour();
    QPushButton *colourButton(const QString &name, QColor ViewSettings::*member);

    Orvalis *m_view;
    ViewSettings &m_settings;
    std::function<void()> m_changed;
    QPushButton *m_barColour = nullptr;
    QComboBox *m_fontRole = nullptr;
};
