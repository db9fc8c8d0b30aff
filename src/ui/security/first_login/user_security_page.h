#pragma once
// What the four pages of the user security wizard share: the caption the
// sheet shows while the page is current, whether Next may be pressed, and the
// activation the sheet calls each time the page becomes current (by Next and
// by Back alike). Pages leave the banner's height free at their top.
#include "ui/components/wizard/banner_wizard.h"

class COfficeOptions;
class QVBoxLayout;
class vellumcrest_digital_signature;

namespace vc::security {

class SecuritySession;

// View Policy: the summary of the policy (its password part only, or the
// whole), or a message that no policy has been set for the office yet.
void ViewUserSecurityPolicy(SecuritySession& session, QWidget& parent, const COfficeOptions& policy,
                            const vellumcrest_digital_signature& signature, bool password_only);

class CUserSecurityPage : public CbmpPropertyPageFixedSize
{
    Q_OBJECT

public:
    static constexpr int kBannerHeight = 60;

    CUserSecurityPage(int template_id, int image_id, const char* caption, QWidget* parent = nullptr);

    QString Caption() const { return caption_; }
    // Called by the sheet whenever the page becomes current.
    virtual void OnSetActive() {}

    bool isComplete() const override { return next_enabled_; }

protected:
    // Next (or Finish) enabled; Back is the wizard's own.
    void SetNextEnabled(bool enabled);
    // The page's column of controls, below the banner's room.
    QVBoxLayout& Column() const { return *column_; }

private:
    QString caption_;
    bool next_enabled_ = true;
    QVBoxLayout* column_;
};

} // namespace vc::security
