// The one source of vorn_test_pch, the target that builds the tests'
// precompiled header for every test to reuse.
