#pragma once
// The name of a parameterised test case from its description: every character that a test
// name may not hold becomes '_'.

#include <cctype>
#include <string>

inline std::string ParamTestName(const char* description)
{
    std::string n = description;
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return n;
}
