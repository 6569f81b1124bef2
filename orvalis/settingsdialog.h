#pragma once

#include <QDialog>

class Orvalis;
class QComboBox;
class QPushButton;

// The control's own settings dialog: colours, fonts, row height, grid lines,
// ruler ticks, zoom and snapping. Every change applies to the view at once;
// nothing is stored.
class SettingsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit SettingsDialog(Orvalis *view);

private:
    void chooseBarColour();
    void chooseFont();
    void showBarColour();

    Orvalis *m_view;
    QPushButton *m_barColour = nullptr;
    QComboBox *m_fontRole = nullptr;
};
