// Stands in for rename in the test programs, as sleep_shim.h does for
// nanosleep: while a test asks for it, a rename onto the stored login
// ("/.vorn/auth.json") waits until the test lets it go, so that the test can
// act at the moment a new stored login is about to land. The library itself
// is unchanged.
#pragma once

// Holds every rename onto a stored login from now until the release.
extern "C" void vorn_test_hold_stored_login_renames();
// Waits until a rename is being held; false after the time-out.
extern "C" bool vorn_test_wait_for_held_rename(double timeoutS);
// Lets the held renames go and stops holding.
extern "C" void vorn_test_release_stored_login_renames();

struct HeldStoredLoginRenames {
  HeldStoredLoginRenames() { vorn_test_hold_stored_login_renames(); }
  ~HeldStoredLoginRenames() { vorn_test_release_stored_login_renames(); }
};
