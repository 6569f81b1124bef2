#pragma once

#include "ssim/gatevisits.h"

#include <QDialog>

class MessageBoxes;
class QCheckBox;
class QDateEdit;
class QLineEdit;
class QSpinBox;

// What File > Import Schedule... asks before it reads a season file: the
// station whose gate visits are wanted, the period (the whole file unless
// told), a lone leg's stay and the stations counted as domestic.
class SeasonOptionsDialog : public QDialog
{
    Q_OBJECT

public:
    // firstDay: the day the period's dates start from, the shown day.
    SeasonOptionsDialog(QWidget *parent, int firstDay, MessageBoxes &messages);

    // The options as entered; valid once the dialog was accepted.
    VisitOptions options() const;

    void accept() override;

private:
    MessageBoxes &m_messages;
    QLineEdit *m_station;
    QCheckBox *m_fromGiven;
    QDateEdit *m_from;
    QCheckBox *m_toGiven;
    QDateEdit *m_to;
    QSpinBox *m_stay;
    QLineEdit *m_domestic;
};
