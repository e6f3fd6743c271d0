"""A scripted Tessaryn server for the client's tests."""
