// Script pieces that drive the real page as a person would.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace velmora::testing {

constexpr const char* kCitizenPhone = "+254700100001";
constexpr const char* kCitizenName = "Amina Wanjiru";

// Wait for a condition, and type into an input so that the view's input
// handlers see the new value; find a button by caption; the frame's user name.
constexpr const char* kPageHelpers =
    "const waitFor = async (test, what) => {"
    "  for (let i = 0; i < 300; i++) { const v = test(); if (v) return v; await new Promise(r => setTimeout(r, 50)); }"
    "  throw new Error('timed out waiting for ' + what);"
    "};"
    "const type = (input, text) => {"
    "  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, text);"
    "  input.dispatchEvent(new Event('input', { bubbles: true }));"
    "};"
    "const button = (caption) => [...document.querySelectorAll('button')].find(b => b.textContent.trim() === caption);"
    "const userName = () => { const e = document.querySelector('.user-name'); return e && e.textContent.trim(); };";

// Signs in on the sign-in screen with the sandbox's code; resolves once
// "Verify & sign in" has been pressed (the caller waits for what follows).
inline std::string sign_in_script(const std::string& phone) {
  return std::string(kPageHelpers) +
         "type(await waitFor(() => document.getElementById('signin-identifier'), 'the sign-in screen'), " +
         nlohmann::json(phone).dump() +
         ");"
         "(await waitFor(() => { const b = button('Send code'); return b && !b.disabled && b; }, 'Send code')).click();"
         "const line = await waitFor(() => [...document.querySelectorAll('p')].find(p => p.textContent.startsWith('Sandbox code: ')), 'the sandbox code');"
         "type(document.getElementById('signin-code'), line.textContent.slice('Sandbox code: '.length).trim());"
         "(await waitFor(() => { const b = button('Verify & sign in'); return b && !b.disabled && b; }, 'Verify & sign in')).click();";
}

}  // namespace velmora::testing
