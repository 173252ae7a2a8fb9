#pragma once

class TRegistrar;

// The forum's window under its class name.
void RegisterForum(TRegistrar& r);
