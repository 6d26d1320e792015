"""Without its port key the test link connects to the default port, 1200 (a fixed port: this test holds
the port's lock while it runs)."""

import unittest

from test_server_link import LinkTestCase
from testserver import Request, TestServer, link_configuration, text


class DefaultPort(LinkTestCase):
    def test_connects_to_port_1200_without_the_key(self):
        server = TestServer(port=1200)
        self.addCleanup(server.close)
        self.start(link_configuration(None))
        link = server.accept(timeout=60)
        self.assertIsNotNone(link)
        link.ask(Request(840), text("TEST_STATE"))


if __name__ == "__main__":
    unittest.main()
