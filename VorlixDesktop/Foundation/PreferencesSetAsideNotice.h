#pragma once

class NotificationCenter;
class UserDefaults;

// Tells the user, once, that the preferences file was found damaged when the
// app opened it and was set aside (its readable settings kept): a desktop
// notification that names where the damaged file went.
namespace PreferencesSetAsideNotice {

// Posts the notice when `defaults` set a damaged file aside as it opened;
// true when it did. Nothing without a notification center.
bool post(const UserDefaults &defaults, NotificationCenter *notifications);

} // namespace PreferencesSetAsideNotice
