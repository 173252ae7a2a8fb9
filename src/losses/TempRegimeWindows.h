#pragma once
// The regime windows as the main window's temperature-regime command and the passports'
// "Темп. график" buttons reach them (ITempRegimeWindows, registered by app/wiring).

class ITempRegimeWindows;

ITempRegimeWindows& TempRegimeWindows();
