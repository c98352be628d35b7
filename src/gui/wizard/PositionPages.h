#pragma once

#include <array>

#include "gui/wizard/CommissionWizardPage.h"

class QCheckBox;
class QDateEdit;
class QTimeEdit;
class QGroupBox;

namespace orvento::gui {

class CGCLatitudeCtrl;
class CGCLongitudeCtrl;

// The resource path of a wizard picture: ":/wizard/<name>.svg".
QString wizardPicture(const char* name);

// The first page: what the wizard does.
class WelcomePage final : public CommissionWizardPage {
    Q_OBJECT
public:
    explicit WelcomePage(WizardPageContext context, QWidget* parent = nullptr);
};

// The GPS antenna (and in the full form the GSM antenna): position, altitude, self survey, and the
// date and time the unit is set to.
class GpsPage final : public CommissionWizardPage {
    Q_OBJECT
public:
    explicit GpsPage(WizardPageContext context, QWidget* parent = nullptr);
    void load() override;
    commissioning::CheckResult store() override;
    commissioning::CheckResult checkOnBack() override;

private:
    commissioning::GpsEntry entry() const;
    // Start self survey and use as surveyed exclude each other; a survey finds the position.
    void applySurveyRule();
    void startSurveyClicked();
    void useAsSurveyedClicked();

    CGCLatitudeCtrl* m_latitude = nullptr;
    CGCLongitudeCtrl* m_longitude = nullptr;
    CSmartEdit* m_altitude = nullptr;
    QGroupBox* m_gsmGroup = nullptr;
    CGCLatitudeCtrl* m_gsmLatitude = nullptr;
    CGCLongitudeCtrl* m_gsmLongitude = nullptr;
    CSmartEdit* m_gsmAltitude = nullptr;
    QCheckBox* m_startSurvey = nullptr;
    CSmartEdit* m_surveyTime = nullptr;
    QCheckBox* m_useAsSurveyed = nullptr;
    QDateEdit* m_date = nullptr;
    QTimeEdit* m_time = nullptr;
};

// The reference BTS transmit antenna.
class BtsPage final : public CommissionWizardPage {
    Q_OBJECT
public:
    explicit BtsPage(WizardPageContext context, QWidget* parent = nullptr);
    void load() override;
    commissioning::CheckResult store() override;
    commissioning::CheckResult checkOnBack() override;

private:
    commissioning::BtsEntry entry() const;

    CGCLatitudeCtrl* m_latitude = nullptr;
    CGCLongitudeCtrl* m_longitude = nullptr;
    CSmartEdit* m_altitude = nullptr;
    CSmartEdit* m_height = nullptr;
};

// The sector antennas N1..N15: position, altitude and CI.
class NeighboursPage final : public CommissionWizardPage {
    Q_OBJECT
public:
    explicit NeighboursPage(WizardPageContext context, QWidget* parent = nullptr);
    void load() override;
    commissioning::CheckResult store() override;

private:
    struct Row {
        CGCLatitudeCtrl* latitude = nullptr;
        CGCLongitudeCtrl* longitude = nullptr;
        CSmartEdit* altitude = nullptr;
        CSmartEdit* ci = nullptr;
    };
    // A CI checked against the other rows' CIs as typed.
    commissioning::CheckResult checkCi(int row) const;

    std::array<Row, commissioning::kNeighbourRows> m_rows{};
};

}  // namespace orvento::gui
