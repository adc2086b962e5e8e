"""The Qt 5 API model behind the generated host dispatch and client API."""
