#pragma once
// The control ids of the password-reset coordinator's target selection and
// wizard (the answer, question, Mask and Caps Lock ids are the enrolment's).
inline constexpr int kIdResetTargetTree = 1042;
inline constexpr int kIdResetTargetFlatList = 1394;
inline constexpr int kIdResetFinalUserName = 1054;
inline constexpr int kIdResetFinalPassphrase = 1437;
inline constexpr const char* kResetTargetPlacementEntry = "Password Reset Coordinator Target Selection";
inline constexpr const char* kResetCoordinatorWizardTitle = "Vellumcrest - Password Reset Coordinator Wizard";
