/*
 * Gives a fake two optional bases. CallLog stores each recorded string and answers yes-no
 * questions from a map, with a default for names not in it; ScriptedResults hands out queued
 * integers, first in, first out. A test must queue exactly as many results as the code asks for,
 * since both a shortage and a leftover fail it.
 */
#pragma once
// The pieces every shell fake shares: a record of the calls, by name and in
// order, and a script of modal results.
#include "ui/shell/ports/port_results.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace vc::test {

class CallLog
{
public:
    void Record(const std::string& call) const { calls_.push_back(call); }
    const std::vector<std::string>& calls() const { return calls_; }
    bool Called(const std::string& call) const
    {
        return std::find(calls_.begin(), calls_.end(), call) != calls_.end();
    }
    void ClearCalls() { calls_.clear(); }

protected:
    static bool Answer(const std::map<std::string, bool>& answers, const std::string& name, bool otherwise)
    {
        const auto found = answers.find(name);
        return found == answers.end() ? otherwise : found->second;
    }

private:
    // Mutable so that const methods of a fake can record their calls too.
    mutable std::vector<std::string> calls_;
};

class ScriptedResults
{
public:
    ~ScriptedResults()
    {
        EXPECT_TRUE(results_.empty()) << results_.size() << " scripted results left unused";
    }

    ScriptedResults& Then(int result)
    {
        results_.push_back(result);
        return *this;
    }

protected:
    int NextResult(const std::string& call)
    {
        // ADD_FAILURE does not stop the test, so the caller still needs a result.
        if (results_.empty()) {
            ADD_FAILURE() << call << ": no scripted result";
            return vc::shell::kResultCancel;
        }
        const int result = results_.front();
        results_.pop_front();
        return result;
    }

private:
    std::deque<int> results_;
};

} // namespace vc::test
