/*
 * Builds the form for importing a schedule, checks what was entered and turns it into
 * VisitOptions. The tick boxes decide whether the two dates count at all. The Import button leads
 * to accept, which closes the dialog only when the entries pass its checks; options then reads the
 * same widgets again, so the dialog must still exist when it is called.
 */
#include "app/seasonoptionsdialog.h"

#include "desktop/messageboxes.h"
#include "ssim/ssimleg.h"
#include "texts/daynumbers.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSpinBox>

namespace {

QDateEdit *dateEdit(QWidget *parent, const QString &name, int day)
{
    auto *edit = new QDateEdit(daynumbers::toDate(day), parent);
    edit->setObjectName(name);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edit->setCalendarPopup(true);
    // Starts disabled to match its tick box, which starts unticked; the toggled signal keeps the
    // two in step from then on.
    edit->setEnabled(false);
    return edit;
}

} // namespace

SeasonOptionsDialog::SeasonOptionsDialog(QWidget *parent, int firstDay, MessageBoxes &messages)
    : QDialog(parent)
    , m_messages(messages)
    , m_station(new QLineEdit(this))
    , m_fromGiven(new QCheckBox(QStringLiteral("From"), this))
    , m_from(dateEdit(this, QStringLiteral("dteFrom"), firstDay))
    , m_toGiven(new QCheckBox(QStringLiteral("To"), this))
    , m_to(dateEdit(this, QStringLiteral("dteTo"), firstDay))
    , m_stay(new QSpinBox(this))
    , m_domestic(new QLineEdit(this))
{
    setObjectName(QStringLiteral("dlgScheduleOptions"));
    setWindowTitle(QStringLiteral("Import Schedule"));

    m_station->setObjectName(QStringLiteral("txtStation"));
    m_station->setMaxLength(3);
    // The pattern allows fewer than three letters so that a code can be typed one letter at a
    // time. Whether it is complete is checked in accept.
    m_station->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[A-Za-z]{0,3}")), m_station));
    // Codes are upper case, however typed.
    connect(m_station, &QLineEdit::textEdited, m_station,
            [this](const QString &text) { m_station->setText(text.toUpper()); });
    m_station->setToolTip(QStringLiteral("The airport's three-letter code, as the file has it"));
    m_fromGiven->setObjectName(QStringLiteral("chkFrom"));
    m_toGiven->setObjectName(QStringLiteral("chkTo"));
    connect(m_fromGiven, &QCheckBox::toggled, m_from, &QWidget::setEnabled);
    connect(m_toGiven, &QCheckBox::toggled, m_to, &QWidget::setEnabled);
    m_stay->setObjectName(QStringLiteral("spnStay"));
    // The range must come before the value: a new spin box stops at 99 and would cut a larger
    // default down to that.
    m_stay->setRange(1, 1440);
    // The default comes from a fresh VisitOptions, so the dialog offers the same stay that code
    // without a dialog would get.
    m_stay->setValue(VisitOptions().stayMinutes);
    m_stay->setSuffix(QStringLiteral(" minutes"));
    m_stay->setToolTip(QStringLiteral("How long an arrival or a departure that names no other "
                                      "flight holds its gate"));
    m_domestic->setObjectName(QStringLiteral("txtDomestic"));
    m_domestic->setPlaceholderText(QStringLiteral("AAA, BBB, ..."));
    m_domestic->setToolTip(QStringLiteral("The stations whose traffic is domestic; left empty, "
                                          "the flights' traffic kinds stay blank"));

    // This layout has no parent yet; the form takes it over in addRow, and the dialog's own layout
    // takes over the form.
    auto *period = new QHBoxLayout;
    period->addWidget(m_fromGiven);
    period->addWidget(m_from);
    period->addSpacing(12);
    period->addWidget(m_toGiven);
    period->addWidget(m_to);
    period->addStretch();

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("&Station:"), m_station);
    form->addRow(QStringLiteral("Period (the whole file unless given):"), period);
    form->addRow(QStringLiteral("Stay of a lone arrival or departure:"), m_stay);
    form->addRow(QStringLiteral("&Domestic stations:"), m_domestic);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Import"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("cmdImport"));
    // accept is virtual, so this connection reaches the override below and its checks, not the
    // base class directly.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

// Starts from the defaults of VisitOptions and overwrites only what was given. An unticked date
// leaves its default in place, even though the disabled field still shows a day.
VisitOptions SeasonOptionsDialog::options() const
{
    VisitOptions options;
    options.station = m_station->text().trimmed().toUpper();
    if (m_fromGiven->isChecked())
        options.from = daynumbers::fromDate(m_from->date());
    if (m_toGiven->isChecked())
        options.to = daynumbers::fromDate(m_to->date());
    options.stayMinutes = m_stay->value();
    QSet<QString> domestic;
    QString bad;
    // The domestic stations are set only when the text is not blank and can be read as a list;
    // otherwise the default stays. The bad entry is not reported here, as accept has already done
    // that.
    if (!m_domestic->text().trimmed().isEmpty() &&
        ssim::stationsOf(m_domestic->text(), domestic, bad))
        options.domestic = domestic;
    return options;
}

// Entries that cannot be right are told before anything is read.
void SeasonOptionsDialog::accept()
{
    QString problem;
    QSet<QString> domestic;
    QString bad;
    // The checks form one chain, so only the first problem found is shown. The dates are compared
    // only when both are ticked, and a period that starts and ends on the same day passes.
    if (!ssim::isStationCode(m_station->text().trimmed()))
        problem = QStringLiteral("Give the station's three-letter code.");
    else if (m_fromGiven->isChecked() && m_toGiven->isChecked() && m_to->date() < m_from->date())
        problem = QStringLiteral("The period ends before it starts.");
    else if (!ssim::stationsOf(m_domestic->text(), domestic, bad))
        problem = QStringLiteral("\"%1\" is not a station: give three-letter codes, separated "
                                 "by commas.")
                      .arg(bad);
    if (!problem.isEmpty()) {
        m_messages.show(this, problem, windowTitle());
        // Returning without calling the base class keeps the dialog open with the entries as
        // typed, ready to be corrected.
        return;
    }
    QDialog::accept();
}
