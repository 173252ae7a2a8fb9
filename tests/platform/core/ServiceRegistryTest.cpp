// The service registry: what a registration gives, and that a scoped registration puts back
// what was registered before it, however they nest.

#include "platform/core/ServiceRegistry.h"

#include <gtest/gtest.h>

namespace {

class IGreeter
{
public:
    virtual ~IGreeter() = default;
    static IGreeter& NotRegistered();
    virtual int Greet() = 0;
};

class TGreeter : public IGreeter
{
public:
    explicit TGreeter(int answer) : fAnswer(answer) {}
    int Greet() override { return fAnswer; }

private:
    int fAnswer;
};

IGreeter& IGreeter::NotRegistered()
{
    static TGreeter none(0);
    return none;
}

TEST(ServiceRegistryTest, AnswersTheRegisteredImplementationOrTheStandIn)
{
    ASSERT_EQ(FindService<IGreeter>(), nullptr);
    EXPECT_EQ(Service<IGreeter>().Greet(), 0);
    TGreeter one(1);
    RegisterService<IGreeter>(&one);
    EXPECT_EQ(FindService<IGreeter>(), &one);
    EXPECT_EQ(Service<IGreeter>().Greet(), 1);
    // Registering null takes the greeter out before it goes out of scope; a pointer left behind
    // would dangle.
    RegisterService<IGreeter>(nullptr);
    EXPECT_EQ(FindService<IGreeter>(), nullptr);
    EXPECT_EQ(Service<IGreeter>().Greet(), 0);
}

TEST(ServiceRegistryTest, AScopedRegistrationPutsBackThePreviousOne)
{
    TGreeter one(1);
    TGreeter two(2);
    {
        TServiceRegistration<IGreeter> outer(&one);
        {
            TServiceRegistration<IGreeter> inner(&two);
            EXPECT_EQ(Service<IGreeter>().Greet(), 2);
        }
        EXPECT_EQ(FindService<IGreeter>(), &one);
    }
    EXPECT_EQ(FindService<IGreeter>(), nullptr);
}

} // namespace
